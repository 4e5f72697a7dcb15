// What a missing image is drawn as, from its name alone.
#include <gtest/gtest.h>

#include "engine/sdl/PlaceholderStyle.h"

using engine::sdl::ArtKind;
using engine::sdl::ArtKindName;
using engine::sdl::StyleOfArt;

// Every file name in the table must map to the expected kind through StyleOfArt alone; no image is
// loaded.
TEST(PlaceholderStyleTest, TheNameTellsTheKind) {
    struct Case {
        const char* name;
        ArtKind kind;
    };
    // Several rows are near twins that only a careful match tells apart: Bottom_tap_2.png is a
    // button but Bottom_tap.png a board, and story_bg1_Cover.png is a cover although its name also
    // holds "bg". A new rule in StyleOfArt must keep these pairs apart.
    const Case cases[] = {
        {"blank.png", ArtKind::Holder},
        {"blank_mid.png", ArtKind::Holder},
        {"Black_blank.png", ArtKind::Dimmer},
        {"battle_bg_demon.png", ArtKind::Background},
        {"title_bg1.png", ArtKind::Background},
        {"story_bg1_Cover.png", ArtKind::Cover},
        {"demon-4.png", ArtKind::Enemy},
        {"human-10.png", ArtKind::Enemy},
        {"button3_off_t.png", ArtKind::Button},
        {"exit.png", ArtKind::Button},
        {"Bottom_tap_2.png", ArtKind::Button},
        {"popup_2.png", ArtKind::Board},
        {"Bottom_tap.png", ArtKind::Board},
        {"Tip_Bg.png", ArtKind::Board},
        {"TOP_tap_HP_gage.png", ArtKind::Gauge},
        {"green_mask.png", ArtKind::Gauge},
        {"gem.png", ArtKind::Icon},
        {"RACE_ELF.png", ArtKind::Icon},
        {"EF_ELF_eetc1_0.png", ArtKind::Effect},
        {"shadow.png", ArtKind::Effect},
    };
    for (const Case& c : cases) {
        // Comparing the kinds' names instead of the enum values makes a failure print readable
        // words.
        EXPECT_STREQ(ArtKindName(StyleOfArt(c.name).kind), ArtKindName(c.kind)) << c.name;
    }
}

TEST(PlaceholderStyleTest, EnemiesAreColouredByRaceAndPressedButtonsAreDarker) {
    // The three names differ only in the race, so a difference in fill comes from that part of the
    // name.
    auto human = StyleOfArt("human-3.png").fill, elf = StyleOfArt("elf-3.png").fill,
         demon = StyleOfArt("demon-3.png").fill;
    EXPECT_GT(human.b, human.r);
    EXPECT_GT(elf.g, elf.r);
    EXPECT_GT(demon.r, demon.g);
    // The two names differ only by the _t suffix, which is what marks a button as pressed.
    auto normal = StyleOfArt("exit.png"), pressed = StyleOfArt("exit_t.png");
    EXPECT_FALSE(normal.pressed);
    EXPECT_TRUE(pressed.pressed);
    EXPECT_LT(pressed.fill.r, normal.fill.r);
    EXPECT_EQ(StyleOfArt("blank.png").fill.a, 0) << "holders are transparent";
    EXPECT_FALSE(StyleOfArt("Black_blank.png").showName);
}
