// make-art: draws every picture the art size table names, in the game's one style.
//
//   make-art SIZE_TABLE OUT_DIR [NAME...]
//
// Reads "name width height" lines (the game's assets/art_sizes.txt), finds each name's drawing in
// the table below (the first pattern that matches; '*' stands for any text, '?' for one
// character), and writes
// OUT_DIR/<name> at two pixels a point. Names given after the folder limit the run to them.
// Transparent holders are not drawn; a name without a drawing is reported and stays the game's
// placeholder. Adding a picture is one line of the table (and one line of the size table).
// The pictures of a sprite sheet the game loads (Sheets()) are drawn as its frames, into
// OUT_DIR/<sheet>.png and <sheet>.plist, not as files of their own; naming one of them (or
// <sheet>.plist) redraws the whole sheet.

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Effects.h"
#include "Figures.h"
#include "Interface.h"
#include "Scenery.h"
#include "Sheet.h"

using namespace art;

namespace {

// One line of the size table. main fills name, w and h while reading the table and sets cr just
// before the drawing runs. The methods derive everything else from the name alone, so renaming a
// picture can change its number, race or pressed look as well as the rule it matches.
struct Picture {
    std::string name;
    double w = 0, h = 0;
    // Borrowed from the Canvas that main makes for this picture. It is valid only while that
    // Canvas lives, which is one turn of the drawing loop.
    cairo_t* cr = nullptr;
    // The number after the last '-' or '_' (or the last digits) of the name, -1 when none.
    int Number() const {
        // Cutting at the last dot keeps digits in the extension out of the search. With no dot,
        // rfind gives npos and substr keeps the whole name.
        const std::string stem = name.substr(0, name.rfind('.'));
        // Scans backwards, first over trailing non-digits and then over the digit run itself.
        // "Package3_detail.png" gives 3 although text follows the digit, and "RACE_2-1.png" gives
        // 1, the last run.
        size_t end = stem.size();
        while (end > 0 && !std::isdigit(static_cast<unsigned char>(stem[end - 1]))) {
            --end;
        }
        size_t begin = end;
        while (begin > 0 && std::isdigit(static_cast<unsigned char>(stem[begin - 1]))) {
            --begin;
        }
        // An empty run means no digit was found. A '-' before the digits is never read as a sign,
        // so -1 can only mean "none". std::stoi throws if the run is too long for an int.
        return begin == end ? -1 : std::stoi(stem.substr(begin, end - begin));
    }
    // 1 human, 2 elf, 3 demon, by the race word in the name (any case); 0 when none.
    int Race() const {
        // The copy is lowered so that "EF_Demon_eetc0_0.png" and "demon-4.png" both give 3. The
        // words are found anywhere in the name and tested in the order human, elf, demon, so the
        // first word in that order wins.
        std::string lower;
        for (char c : name) {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (lower.find("human") != std::string::npos)
            return 1;
        if (lower.find("elf") != std::string::npos)
            return 2;
        if (lower.find("demon") != std::string::npos)
            return 3;
        return 0;
    }
    // The dot is part of the test, so "_t" counts only directly before a dot: "button1_on_t.png"
    // is pressed, while "war_text_ui.png" is not.
    bool Pressed() const { return name.find("_t.") != std::string::npos; }
};

using Draw = std::function<void(const Picture&)>;
// The pattern is a borrowed pointer and must outlive the rule, which the string literals in
// Rules() do. The drawing may use p.cr freely, since main sets it before the call.
struct Rule {
    const char* pattern;
    Draw draw;
};

// Matches the whole text, case included, by consuming one pattern character per call. The
// pattern's end matches only the text's end, so "RACE_?.png" refuses "RACE_1-1.png": '?' takes the
// 1 and then '.' meets '-'.
bool Matches(const char* pattern, const char* text) {
    if (*pattern == '\0')
        return *text == '\0';
    if (*pattern == '*') {
        // Tries the rest of the pattern at every tail of the text. The empty tail is tried before
        // the loop gives up, so '*' can stand for nothing and can also end a pattern.
        for (const char* t = text;; ++t) {
            if (Matches(pattern + 1, t))
                return true;
            if (*t == '\0')
                return false;
        }
    }
    // The end-of-text test comes first so that '?' never matches the terminator and text + 1 never
    // steps past it.
    return *text != '\0' && (*pattern == '?' || *pattern == *text) &&
           Matches(pattern + 1, text + 1);
}

// An icon on a round button face.
Draw IconButton(Icon icon, Colour face) {
    // Captures by value, because the returned function lives on in the rule table long after this
    // call's arguments are gone.
    return [icon, face](const Picture& p) {
        DrawRound(p.cr, p.w, p.h, face, p.Pressed());
        cairo_save(p.cr);
        // A margin of 15% on each side and an icon of 70% add up to the full box, which centres
        // the icon: on a 40-point face it is 28 wide and starts at 6. When pressed it drops one
        // point.
        cairo_translate(p.cr, p.w * 0.15, p.h * 0.15 + (p.Pressed() ? 1 : 0));
        DrawIcon(p.cr, p.w * 0.7, p.h * 0.7, icon);
        cairo_restore(p.cr);
    };
}
Draw JustIcon(Icon icon) {
    return [icon](const Picture& p) { DrawIcon(p.cr, p.w, p.h, icon); };
}
Draw Button(ButtonState state, Colour base) {
    // The state is fixed here and the name is not consulted, unlike StatefulButton.
    return [state, base](const Picture& p) { DrawButton(p.cr, p.w, p.h, state, base); };
}
// A button whose name says its state: "_t" pressed, "off" or "Inactive" off, else on.
Draw StatefulButton(Colour base) {
    return [base](const Picture& p) {
        // Both words are matched anywhere in the name and with exact case, so any name containing
        // "off" turns the button grey.
        const bool off =
            p.name.find("off") != std::string::npos || p.name.find("Inactive") != std::string::npos;
        // Pressed wins over off for the state, but off still decides the colour:
        // "button1_off_t.png" is drawn as Pressed in the grey of ButtonColours::Off(), and base is
        // ignored.
        DrawButton(p.cr, p.w, p.h,
                   p.Pressed() ? ButtonState::Pressed
                   : off       ? ButtonState::Off
                               : ButtonState::On,
                   off ? ButtonColours::Off() : base);
    };
}
// A wide button with an icon at its left (the boost and dungeon buttons; the label goes right).
Draw IconBar(Icon icon) {
    return [icon](const Picture& p) {
        DrawButton(p.cr, p.w, p.h, p.Pressed() ? ButtonState::Pressed : ButtonState::On,
                   Colour::Rgb(40, 44, 84));
        cairo_save(p.cr);
        // The icon's box is a square of height minus 5, set 3 points from the left and 2 from the
        // top. On a bar 30 high it spans 2 to 27, leaving 3 points below.
        cairo_translate(p.cr, 3, 2);
        DrawIcon(p.cr, p.h - 5, p.h - 5, icon);
        cairo_restore(p.cr);
    };
}

// The race's card on the race screen: bright and framed in gold when chosen, dimmed otherwise.
void RaceCard(const Picture& p, int race, bool chosen) {
    cairo_t* cr = p.cr;
    const RacePalette pal = PaletteOf(race);
    // The glow has to come first: the card is then painted over its middle, and only the light
    // around the edge remains. The 4-point inset of the card leaves room for it.
    if (chosen) {
        Glow(cr, p.w / 2, p.h / 2, p.w * 0.7, Colour::Rgb(255, 220, 120, 0.8));
    }
    RoundRect(cr, 4, 4, p.w - 8, p.h - 8, 12);
    FillLit(cr, chosen ? pal.main : pal.main.Darker(0.55), 0, p.h, 0.3);
    // Outline is given no shape, so it relies on the rounded rectangle still being the current
    // path after FillLit. Nothing that starts a new path may come between them.
    Outline(cr, chosen ? 3.0 : 1.5, chosen ? ink::kGold : Colour::Rgb(110, 110, 120));
    DrawHero(cr, p.w / 2, p.h - 12, p.h * 0.78, race, 6);
    // The veil goes on after the hero so that it dims the figure as well as the card. It repeats
    // the card's rectangle exactly, so the margin stays untouched.
    if (!chosen) {
        RoundRect(cr, 4, 4, p.w - 8, p.h - 8, 12);
        FillFlat(cr, Colour::Rgb(20, 20, 30, 0.45));
        // Clears any path left from the veil, so that later drawing on this context cannot pick it
        // up.
        cairo_new_path(cr);
    }
}

// A character sheet: cells of 121 x 70, four to a row; cell i holds the race's hero of grade i.
void CharacterSheet(const Picture& p) {
    // The cell size is fixed in points and does not follow p.w and p.h. Eleven cells at four to a
    // row take three rows, so the sheet needs 484 x 210 points to show them all.
    constexpr double kCellW = 121, kCellH = 70;
    const int race = p.Race();
    const RacePalette pal = PaletteOf(race);
    for (int id = 0; id <= 10; ++id) {
        // The remainder gives the column and the integer quotient the row: id 10 lands in column 2
        // of row 2, at x = 242, y = 140.
        const double x = kCellW * (id % 4), y = kCellH * (id / 4);
        // Cairo's clip can only shrink, so each cell is wrapped in save and restore. Without that,
        // the second cell would be clipped to its overlap with the first and nothing would show.
        cairo_save(p.cr);
        cairo_rectangle(p.cr, x, y, kCellW, kCellH);
        cairo_clip(p.cr);
        RoundRect(p.cr, x + 2, y + 2, kCellW - 4, kCellH - 4, 8);
        // The face gets lighter with the grade, from 0.1 at id 0 to 0.37 at id 9. Id 10 leaves the
        // race's colours for a fixed brown, and ids 9 and 10 share the gold outline.
        FillLit(p.cr, id == 10 ? Colour::Rgb(120, 90, 30) : pal.dark.Lighter(0.1 + 0.03 * id), y,
                y + kCellH, 0.25);
        Outline(p.cr, 1.2, id >= 9 ? ink::kGold : pal.main.Lighter(0.3));
        DrawHero(p.cr, x + kCellW * 0.62, y + kCellH - 4, kCellH * 0.86, race, id);
        cairo_restore(p.cr);
    }
}

// Order matters, because main takes the first pattern that matches. A special name must stand
// above the wider pattern that would also take it: "war_icon_small.png" above "war_icon*.png",
// "shop_reward_gem.png" above "shop*.png", "EF_Demon_eetc0_0.png" above "EF_*_eetc?_?.png". The
// table is built once, on the first call.
const std::vector<Rule>& Rules() {
    static const std::vector<Rule> rules = {
        // Full-screen pictures.
        {"White_Bg.png", [](const Picture& p) { DrawPlain(p.cr, p.w, p.h, ink::kWhite); }},
        {"Black_Bg.png", [](const Picture& p) { DrawPlain(p.cr, p.w, p.h, Colour::Rgb(8, 8, 16)); }},
        {"Black_blank.png",
         [](const Picture& p) { DrawPlain(p.cr, p.w, p.h, Colour::Rgb(0, 0, 0, 0.62)); }},
        {"title_bg*.png", [](const Picture& p) { DrawTitle(p.cr, p.w, p.h, p.Number()); }},
        {"story_bg1_Cover.png", [](const Picture& p) { DrawStoryCover(p.cr, p.w, p.h); }},
        {"story_bg*.png", [](const Picture& p) { DrawStory(p.cr, p.w, p.h); }},
        {"battle_bg_*.png", [](const Picture& p) { DrawBattleGround(p.cr, p.w, p.h, p.Race()); }},
        {"castle_bg_*.png", [](const Picture& p) { DrawDungeonHall(p.cr, p.w, p.h, p.Number()); }},
        {"war_map.png", [](const Picture& p) { DrawWarMap(p.cr, p.w, p.h); }},
        {"screenshot.png", [](const Picture& p) { DrawTitle(p.cr, p.w, p.h, 1); }},
        // A video's still: a play mark glowing on the night sky.
        {"*_still.png", [](const Picture& p) {
             DrawPlain(p.cr, p.w, p.h, Colour::Rgb(12, 14, 30));
             // Sizes follow the width only: at 300 wide the square is 96 on a side, whatever the
             // height.
             const double s = p.w * 0.32, cx = p.w / 2, cy = p.h / 2;
             Glow(p.cr, cx, cy, p.w * 0.6, Colour::Rgb(80, 110, 200, 0.5));
             RoundRect(p.cr, cx - s / 2, cy - s / 2, s, s, s * 0.22);
             FillLit(p.cr, Colour::Rgb(60, 90, 170), cy - s / 2, cy + s / 2, 0.3);
             Outline(p.cr, 3, ink::kGold);
             // cairo_move_to only begins another subpath, so any path left from the square would
             // be filled white together with the triangle.
             cairo_new_path(p.cr);
             // The triangle reaches 0.15 s left of the centre and 0.25 s right of it. Its corners
             // then average to about 0.02 s from the centre, so the mark looks balanced in the
             // square.
             cairo_move_to(p.cr, cx - s * 0.15, cy - s * 0.22);
             cairo_line_to(p.cr, cx + s * 0.25, cy);
             cairo_line_to(p.cr, cx - s * 0.15, cy + s * 0.22);
             cairo_close_path(p.cr);
             FillFlat(p.cr, ink::kWhite);
         }},

        // Logo, consent and title.
        {"logo_lumen.png", [](const Picture& p) { DrawStudioMark(p.cr, p.w, p.h); }},
        {"Logo.png", [](const Picture& p) { DrawWordmark(p.cr, p.w, p.h); }},
        {"title_text*.png", [](const Picture& p) { DrawWordmark(p.cr, p.w, p.h); }},
        {"BOARD.png", [](const Picture& p) { DrawBoard(p.cr, p.w, p.h); }},
        {"lumen_btn.png", [](const Picture& p) { DrawPanel(p.cr, p.w, p.h, 10, 0.25); }},
        {"Agree_Btn.png", Button(ButtonState::On, ButtonColours::On())},
        {"check.png", JustIcon(Icon::Check)},

        // Name and race.
        {"nametab.png", [](const Picture& p) { DrawField(p.cr, p.w, p.h); }},
        {"Racetab.png", [](const Picture& p) { DrawPanel(p.cr, p.w, p.h, 12, 0.92); }},
        {"RACE_?-1.png", [](const Picture& p) { RaceCard(p, p.name[5] - '0', false); }},
        {"RACE_?.png", [](const Picture& p) { RaceCard(p, p.name[5] - '0', true); }},
        {"RACE_*.png", [](const Picture& p) { DrawRaceEmblem(p.cr, p.w, p.h, p.Race()); }},

        // Characters and enemies.
        {"UnitOn_*.png", CharacterSheet},
        {"human-*.png", [](const Picture& p) { DrawEnemy(p.cr, p.w, p.h, 1, p.Number()); }},
        {"elf-*.png", [](const Picture& p) { DrawEnemy(p.cr, p.w, p.h, 2, p.Number()); }},
        {"demon-*.png", [](const Picture& p) { DrawEnemy(p.cr, p.w, p.h, 3, p.Number()); }},

        // The field's effects.
        {"EF_*_eetc2_0.png", [](const Picture& p) { DrawSlash(p.cr, p.w, p.h, p.Race()); }},
        {"EF_Demon_eetc0_0.png",
         [](const Picture& p) { DrawBurst(p.cr, p.w, p.h, 3, 0, 0, 1); }},
        {"EF_*_eetc?_?.png",
         [](const Picture& p) {
             const std::string& n = p.name;
             // Points at the character after "eetc"; the second one is two further on, past the
             // underscore. In "EF_Elf_eetc1_2.png" the word starts at 7, so at is 11 and the
             // values are 1 and 2. The pattern guarantees that both characters exist, but '?' does
             // not insist on digits.
             const size_t at = n.find("eetc") + 4;
             DrawBurst(p.cr, p.w, p.h, p.Race(), n[at] - '0', n[at + 2] - '0', 3);
         }},
        {"Critical.png", JustIcon(Icon::Critical)},
        {"shadow.png", JustIcon(Icon::Shadow)},

        // Play scene: top area, right-edge columns, tip bar.
        {"TOP_tap.png", [](const Picture& p) { DrawPanel(p.cr, p.w, p.h, 0, 0.9); }},
        {"TOP_tap_HP_gage_Eenemy.png",
         [](const Picture& p) { DrawGauge(p.cr, p.w, p.h, Colour::Rgb(230, 70, 50)); }},
        {"TOP_tap_HP_gage.png",
         [](const Picture& p) { DrawGauge(p.cr, p.w, p.h, Colour::Rgb(70, 200, 90)); }},
        {"TOP_tap_stage_gage.png",
         [](const Picture& p) { DrawGauge(p.cr, p.w, p.h, Colour::Rgb(250, 200, 60)); }},
        {"*_mask.png", [](const Picture& p) { DrawGaugeMask(p.cr, p.w, p.h); }},
        {"war_icon_small.png", JustIcon(Icon::Swords)},
        {"war_icon*.png", IconBar(Icon::Swords)},
        {"reward_silver_get.png", JustIcon(Icon::SilverPot)},
        {"option.png", IconButton(Icon::Gear, Colour::Rgb(50, 60, 100))},
        {"Achievements.png", IconButton(Icon::Trophy, Colour::Rgb(50, 60, 100))},
        {"google.png", IconButton(Icon::Podium, Colour::Rgb(50, 60, 100))},
        {"castle_button*.png", IconBar(Icon::Castle)},
        {"Videoads*.png", [](const Picture& p) {
             DrawButton(p.cr, p.w, p.h, p.Pressed() ? ButtonState::Pressed : ButtonState::On,
                        Colour::Rgb(40, 44, 84));
         }},
        {"boost_speed.png", JustIcon(Icon::Speed)},
        {"boost_auto.png", JustIcon(Icon::Auto)},
        {"boost_attack.png", JustIcon(Icon::Attack)},
        {"boost_hp.png", JustIcon(Icon::Heart)},
        {"Tip_Bg.png", [](const Picture& p) { DrawPanel(p.cr, p.w, p.h, 4, 0.85); }},

        // Main deck.
        {"Bottom_tap.png", [](const Picture& p) { DrawPanel(p.cr, p.w, p.h, 0, 1); }},
        {"Bottom_tap_blank.png", [](const Picture& p) { DrawTab(p.cr, p.w, p.h, false); }},
        {"Bottom_tap_?.png", [](const Picture& p) { DrawTab(p.cr, p.w, p.h, true); }},
        {"middle_tap_bg.png", [](const Picture& p) { DrawPanel(p.cr, p.w, p.h, 10, 0.96); }},
        {"middle_tap_content.png",
         [](const Picture& p) { DrawPanel(p.cr, p.w, p.h, 6, 0.35); }},
        {"middle_hide_btn.png", [](const Picture& p) {
             DrawButton(p.cr, p.w, p.h, ButtonState::On, Colour::Rgb(40, 44, 84));
             // The icon is centred in a box two points shorter than the button, which lifts it one
             // point above the button's middle.
             DrawIcon(p.cr, p.w, p.h - 2, Icon::Down);
         }},
        {"level_gage.png",
         [](const Picture& p) { DrawGauge(p.cr, p.w, p.h, Colour::Rgb(250, 200, 60)); }},
        {"green.png", [](const Picture& p) { DrawGauge(p.cr, p.w, p.h, Colour::Rgb(70, 200, 90)); }},
        {"battle_tap_Enemy_HP_gage.png",
         [](const Picture& p) { DrawGauge(p.cr, p.w, p.h, Colour::Rgb(230, 70, 50)); }},
        {"battle_tap_HP_gage.png",
         [](const Picture& p) { DrawGauge(p.cr, p.w, p.h, Colour::Rgb(70, 200, 90)); }},
        {"level_hot*.png", StatefulButton(ButtonColours::Warm())},
        {"rayer.png", [](const Picture& p) {
             // Half the thickness is taken off the middle, so the 1.5-point line is centred on the
             // picture's height.
             cairo_rectangle(p.cr, 0, p.h / 2 - 0.75, p.w, 1.5);
             FillFlat(p.cr, ink::kGold.WithAlpha(0.7));
         }},
        {"mystat_uibox.png", [](const Picture& p) { DrawSlot(p.cr, p.w, p.h, true); }},
        {"help_button*.png", IconButton(Icon::Question, Colour::Rgb(40, 120, 190))},
        {"button1_*.png", StatefulButton(ButtonColours::On())},
        {"button2_*.png", StatefulButton(ButtonColours::Warm())},
        {"button3_*.png", StatefulButton(ButtonColours::On())},
        {"button4_on*.png", [](const Picture& p) {
             DrawToggle(p.cr, p.w, p.h, p.Pressed() ? ButtonState::Pressed : ButtonState::On);
         }},
        {"button4_off*.png", [](const Picture& p) {
             DrawToggle(p.cr, p.w, p.h, p.Pressed() ? ButtonState::Pressed : ButtonState::Off);
         }},

        // Lists.
        {"ListBlock*.png", [](const Picture& p) { DrawSlot(p.cr, p.w, p.h, true); }},
        {"Battle_Freind_Deck.png", [](const Picture& p) { DrawPanel(p.cr, p.w, p.h, 8, 0.6); }},
        {"Lock.png", JustIcon(Icon::Lock)},
        {"friend_cool_block.png", [](const Picture& p) { DrawToast(p.cr, p.w, p.h); }},
        {"gem_small.png", JustIcon(Icon::Gem)},

        // Popups.
        {"popup.png", [](const Picture& p) { DrawBoard(p.cr, p.w, p.h); }},
        {"popup_2.png", [](const Picture& p) { DrawBoard(p.cr, p.w, p.h); }},
        {"popup_gemui.png", [](const Picture& p) { DrawSlot(p.cr, p.w, p.h, true); }},
        {"popup_goldui.png", [](const Picture& p) { DrawSlot(p.cr, p.w, p.h, true); }},
        {"exit*.png", [](const Picture& p) {
             // The state is saved even when nothing moves, so that the restore below has its
             // partner in both cases.
             cairo_save(p.cr);
             if (p.Pressed()) cairo_translate(p.cr, 0, 1);
             DrawIcon(p.cr, p.w, p.h, Icon::Cross);
             cairo_restore(p.cr);
         }},
        {"coupon_slot.png", [](const Picture& p) { DrawField(p.cr, p.w, p.h); }},
        {"fb.png", JustIcon(Icon::Share)},
        {"Achievements_slot.png", [](const Picture& p) { DrawSlot(p.cr, p.w, p.h, true); }},
        {"slot_rewards*Inactive.png", [](const Picture& p) { DrawSlot(p.cr, p.w, p.h, false); }},
        {"slot_rewards*.png", [](const Picture& p) { DrawSlot(p.cr, p.w, p.h, true); }},
        {"button_rewards*.png", StatefulButton(Colour::Rgb(30, 128, 70))},
        {"Warning_bg*.png", [](const Picture& p) { DrawToast(p.cr, p.w, p.h); }},
        {"Win.png", JustIcon(Icon::Laurel)},
        {"Lose.png", JustIcon(Icon::Skull)},

        // Battle and war screens.
        {"battle_top_ui.png", [](const Picture& p) { DrawPanel(p.cr, p.w, p.h, 0, 0.9); }},
        {"battle_bottom_ui.png", [](const Picture& p) { DrawPanel(p.cr, p.w, p.h, 0, 0.9); }},
        {"battle1.png", [](const Picture& p) {
             DrawSlot(p.cr, p.w, p.h, true);
             // The icon's box is a square of the full height, so the icon sits at the left end of
             // the slot and the rest stays free.
             DrawIcon(p.cr, p.h, p.h, Icon::Swords);
         }},
        {"battle2.png", [](const Picture& p) {
             DrawSlot(p.cr, p.w, p.h, true);
             DrawIcon(p.cr, p.h, p.h, Icon::Flag);
         }},
        {"war_text_ui.png", [](const Picture& p) { DrawToast(p.cr, p.w, p.h); }},
        {"castle_map.png", [](const Picture& p) { DrawDungeonHall(p.cr, p.w, p.h, 2); }},
        {"Catsle_Blank.png", [](const Picture& p) { DrawSlot(p.cr, p.w, p.h, true); }},
        {"castle_icon.png", JustIcon(Icon::Castle)},
        {"shop_reward_gem.png", JustIcon(Icon::Gem)},
        {"shop_reward_gold.png", JustIcon(Icon::Gold)},

        // Currencies, treasures, shop goods.
        {"gem.png", JustIcon(Icon::Gem)},
        {"gold.png", JustIcon(Icon::Gold)},
        {"silver.png", JustIcon(Icon::Silver)},
        {"treasure*.png", [](const Picture& p) { DrawTreasure(p.cr, p.w, p.h, p.Number()); }},
        {"shop*.png", [](const Picture& p) { DrawShopGood(p.cr, p.w, p.h, p.Number()); }},
        {"Package?_detail.png", [](const Picture& p) {
             DrawSlot(p.cr, p.w, p.h, true);
             // The number comes from the digit after "Package", as "_detail" holds none. If that
             // character is not a digit, Number() is -1, the loop does not run and only the slot
             // is drawn.
             for (int i = 0; i < p.Number(); ++i) {
                 cairo_save(p.cr);
                 // Centres the row: each chest is 0.8 h wide, so the row starts half its length
                 // left of the middle. For three chests in a 200 x 50 picture the boxes start at
                 // 40, 80 and 120 and end at 160.
                 cairo_translate(p.cr, p.w / 2 - p.h * 0.4 * p.Number() + p.h * 0.8 * i, p.h * 0.1);
                 DrawIcon(p.cr, p.h * 0.8, p.h * 0.8, Icon::Chest);
                 cairo_restore(p.cr);
             }
         }},
        {"Package*.png", JustIcon(Icon::Chest)},
    };
    return rules;
}

// The sprite sheets the game loads, and the pictures of the size table that are their frames.
struct SheetRule {
    // Also names the sheet on the command line: main compares the arguments with this name plus
    // ".plist".
    const char* name;  // without extension
    // These only decide which pictures belong to the sheet. How each frame looks still comes from
    // Rules(), so a frame needs a match in both tables.
    std::vector<const char*> patterns;
};
// The list must stay one static object, because SheetOf returns pointers into it and main uses
// those pointers as map keys.
const std::vector<SheetRule>& Sheets() {
    static const std::vector<SheetRule> sheets = {
        // The play scene loads the field's sheet and takes its effects from it.
        {"Field", {"Critical.png", "EF_*.png"}},
    };
    return sheets;
}

// Returns the first sheet that claims the name, or null for a picture that gets a file of its own.
const SheetRule* SheetOf(const std::string& name) {
    for (const SheetRule& sheet : Sheets()) {
        for (const char* pattern : sheet.patterns) {
            if (Matches(pattern, name.c_str())) {
                return &sheet;
            }
        }
    }
    return nullptr;
}

bool IsHolder(const std::string& name) {
    // rfind with position 0 can only match at the start, so this last test means "begins with
    // blank_chr".
    return name == "blank.png" || name == "blank_mid.png" || name.rfind("blank_chr", 0) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-art SIZE_TABLE OUT_DIR [NAME...]\n");
        // Exit code 2 is for wrong usage. Code 1 means that the table could not be read or that
        // some output could not be written.
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::fprintf(stderr, "make-art: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string out = argv[2];
    // With no names given the range is empty, and an empty set means "draw everything" in the
    // tests below.
    const std::set<std::string> only(argv + 3, argv + argc);
    std::vector<Picture> pictures;
    std::string line;
    while (std::getline(table, line)) {
        // Everything from '#' on is a comment. Without one, find gives npos and the whole line is
        // kept.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        Picture p;
        // A line without a name and two numbers is passed over silently, which also covers blank
        // and comment lines. Holders are dropped here, so they are never reported as undrawn.
        if ((fields >> p.name >> p.w >> p.h) && !IsHolder(p.name)) {
            pictures.push_back(p);
        }
    }
    // A sheet is drawn whole when it or any of its frames is asked for.
    std::map<const SheetRule*, std::unique_ptr<Sheet>> sheets;
    // This pass must finish before any drawing. If only "Critical.png" is asked for, the "EF_"
    // frames are needed too, even those that stand earlier in the table.
    for (const Picture& p : pictures) {
        const SheetRule* sheet = SheetOf(p.name);
        if (sheet != nullptr && (only.empty() || only.count(p.name) ||
                                 only.count(std::string(sheet->name) + ".plist"))) {
            // emplace keeps the entry already there, so the many frames of one sheet still share a
            // single Sheet.
            sheets.emplace(sheet, std::make_unique<Sheet>(sheet->name));
        }
    }
    int drawn = 0, undrawn = 0, failed = 0;
    for (Picture& p : pictures) {
        const SheetRule* sheetRule = SheetOf(p.name);
        // The map never holds a null key, so a picture outside any sheet gets a null sheet here.
        // Testing with count first keeps operator[] from adding empty entries.
        Sheet* sheet = sheets.count(sheetRule) != 0 ? sheets[sheetRule].get() : nullptr;
        // Two separate tests: a frame is skipped when its sheet was not selected, and any other
        // picture when names were given and it is not among them. A frame therefore goes ahead
        // without being named itself.
        if (sheetRule != nullptr ? sheet == nullptr : !only.empty() && !only.count(p.name)) {
            continue;
        }
        const Rule* rule = nullptr;
        for (const Rule& r : Rules()) {
            if (Matches(r.pattern, p.name.c_str())) {
                rule = &r;
                break;
            }
        }
        if (rule == nullptr) {
            // A missing drawing is reported and counted but does not affect the exit code.
            std::fprintf(stderr, "make-art: no drawing for %s (it stays a placeholder)\n",
                         p.name.c_str());
            ++undrawn;
            continue;
        }
        Canvas canvas(p.w, p.h);
        // Must be set before the rule runs, as the drawings reach the canvas only through p.cr.
        p.cr = canvas.cr();
        rule->draw(p);
        if (sheet != nullptr) {
            // Nothing is written for a frame here. It joins its sheet, which goes to disk after
            // the loop, once all of its frames have been added.
            sheet->Add(p.name, canvas.surface());
            ++drawn;
            continue;
        }
        if (!canvas.Save(out + "/" + p.name)) {
            std::fprintf(stderr, "make-art: cannot write %s/%s\n", out.c_str(), p.name.c_str());
            // One failed write does not stop the run: the remaining pictures are still drawn, and
            // the failure shows in the exit code.
            ++failed;
            continue;
        }
        ++drawn;
    }
    for (const auto& [rule, sheet] : sheets) {
        // A sheet can be selected and still be empty, when none of its frames found a rule. It is
        // then not written, and this does not count as a failure.
        if (sheet->Size() > 0 && !sheet->Write(out)) {
            std::fprintf(stderr, "make-art: cannot write the sheet %s/%s\n", out.c_str(),
                         rule->name);
            ++failed;
        }
    }
    std::printf("make-art: %d pictures drawn (%zu sheets), %d without a drawing\n", drawn,
                sheets.size(), undrawn);
    return failed == 0 ? 0 : 1;
}
