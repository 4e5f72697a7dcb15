/*
 * Drives the timed boosts (speed, auto and attack) and the dungeon heal from the touch on a button
 * through the run, the cool-down and the label text. Time passes only when a test calls Tick or
 * one of the clock checks, so a run of minutes or days is a plain loop. Results are read from the
 * flags and clocks of the stage record, from the scene calls recorded in `scene_.calls` and from
 * the sounds in EffectsPlayed. A boost's clock needs its button to exist, so the buttons are built
 * before anything is ticked.
 */
#include "RulesFixture.h"

#include <limits>

#include "common/QuillCommon.h"

namespace {

// Starts each test with the speed, auto and attack buttons built. The dungeon button is left out,
// so a test that ticks the heal's clock calls ShowDungeonHPBtn itself.
class BoostRules : public RulesTest {
protected:
    void SetUp() override {
        RulesTest::SetUp();
        Logic()->ShowGameDoubleBtn(nullptr);
        Logic()->ShowGameAutoBtn(nullptr);
        Logic()->ShowGameBuffBtn(nullptr);
        // Building a button can record calls of its own, such as its opacity. Dropping them lets a
        // test compare the whole list with what its own steps caused.
        scene_.calls.clear();
    }

    // One second of the top bar, in its order.
    static void Tick() {
        // Each boost's cool-down is checked before its run. The second that ends a run is
        // therefore not also taken from the cool-down, and the label right after it still reads
        // the full 00:01:00.
        GameLogicManager* g = Logic();
        g->CheckGameDoubleCoolTime();
        g->CheckGameDoubleTime();
        g->CheckGameAutoCoolTime();
        g->CheckGameAutoTime();
        g->CheckGameBuffCoolTime();
        g->CheckGameBuffTime();
        // The heal's clock moves only inside a dungeon, so a test that waits for it sets
        // dungeonActive first.
        if (g->dungeonActive) {
            g->CheckDungeonHPCoolTime();
        }
        // Labels are written last, so they show the clocks as this second left them.
        g->CheckTimerString();
    }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            Tick();
        }
    }
};

// A run lasts 300 seconds and its cool-down 60. Tick 299 leaves one second on the label, tick 300
// ends the run and starts the cool-down, and tick 360 makes the button usable again.
TEST_F(BoostRules, SpeedRunThenCoolDownWithTheirLabels) {
    EXPECT_EQ(Logic()->GetGameDoubleString(), "Speed 2x");
    Logic()->StartGameDouble();
    EXPECT_EQ(Logic()->GetGameDoubleString(), "00:05:00");
    EXPECT_TRUE(Stage()->bGameDouble);
    EXPECT_TRUE(Logic()->IsGameDoubleEnable());  // running, not cooling

    Ticks(299);
    EXPECT_TRUE(Stage()->bGameDouble);
    EXPECT_EQ(Logic()->GetGameDoubleString(), "00:00:01");
    Tick();
    EXPECT_FALSE(Stage()->bGameDouble);
    EXPECT_FALSE(Logic()->IsGameDoubleEnable());
    // A cooling label differs from a running one by its red colour as well as its text.
    const BoostLabel cooling = Logic()->GetBoostLabel(BOOST_SPEED);
    EXPECT_EQ(cooling.text, "00:01:00");
    EXPECT_EQ(std::make_tuple(cooling.r, cooling.g, cooling.b), std::make_tuple(250, 10, 10));

    Ticks(59);
    EXPECT_EQ(Logic()->GetGameDoubleString(), "00:00:01");
    scene_.calls.clear();
    Tick();
    EXPECT_TRUE(Logic()->IsGameDoubleEnable());
    EXPECT_EQ(Logic()->GetGameDoubleString(), "Speed 2x");
    // The end of the cool-down restores full opacity before the labels are written. Indexes 0, 1
    // and 2 are speed, auto and attack, and all three labels are written every second, changed or
    // not.
    EXPECT_EQ(scene_.calls, (std::vector<std::string>{"Opacity 0 255", "Label 0 Speed 2x",
                                                      "Label 1 Auto", "Label 2 Atk 1.5x"}));
}

// An idle button's name is the one of the language its button was built in: a language change
// rebuilds the play scene and so the buttons, which then show the new language's names.
TEST_F(BoostRules, ARebuiltButtonShowsItsNameInTheLanguageOfNow) {
    std::string language = "en";
    // The lambda holds `language` by reference, so assigning to it later changes the host's
    // answers without installing a new one.
    host_->AnswerWith("getStringFromKey", [&language](const std::vector<std::string>& args) {
        return args.at(0) + "@" + language;
    });
    Tick();
    EXPECT_EQ(scene_.calls, (std::vector<std::string>{"Label 0 double_buff@en", "Label 1 auto@en",
                                                      "Label 2 atk_buff@en"}));
    language = "ja";
    Logic()->ShowGameDoubleBtn(nullptr);
    Logic()->ShowGameBuffBtn(nullptr);
    scene_.calls.clear();
    // The auto button was not rebuilt. Two ticks show that it keeps its old name from second to
    // second.
    Ticks(2);
    EXPECT_EQ(scene_.calls,
              (std::vector<std::string>{"Label 0 double_buff@ja", "Label 1 auto@en",
                                        "Label 2 atk_buff@ja", "Label 0 double_buff@ja",
                                        "Label 1 auto@en", "Label 2 atk_buff@ja"}));
    EXPECT_EQ(Logic()->GetGameAutoString(), "auto@ja");  // asked outside a button: read each time
}

TEST_F(BoostRules, DurationsWithTreasuresAndExtensions) {
    EXPECT_EQ(Logic()->GetGameDoubleDuration(), 300);
    EXPECT_EQ(Logic()->GetGameAutoDuration(), 300);
    EXPECT_EQ(Logic()->GetGameBuffDuration(), 300);
    // Treasure time is added to the base of 300 seconds with its fraction cut off: 59.9 gives 359,
    // not 360.
    OwnTreasure("SPEED_TIME", 30);
    OwnTreasure("AUTO_TIME", 59.9);  // whole seconds
    OwnTreasure("ATK_BUFF_TIME", 90);
    // 172800 seconds are 48 hours. Only speed and attack have such an extension, so the auto
    // duration below grows by its treasure alone.
    Stage()->Speed48 = 172800;
    Stage()->Buff48 = 172800;
    EXPECT_EQ(Logic()->GetGameDoubleDuration(), 300 + 30 + 172800);
    EXPECT_EQ(Logic()->GetGameAutoDuration(), 300 + 59);
    EXPECT_EQ(Logic()->GetGameBuffDuration(), 300 + 90 + 172800);
}

TEST_F(BoostRules, FortyEightHourExtensionEndsAndIsCleared) {
    Stage()->Speed48 = 172800;
    Stage()->Buff48 = 172800;
    Logic()->StartGameDouble();
    Logic()->StartGameBuff();
    // Hours are not folded into days: 172800 + 300 seconds read as 48:05:00.
    EXPECT_EQ(Logic()->GetGameDoubleString(), "48:05:00");
    // Stops one second short of the full 173100, so the next tick is the one that must end both
    // runs.
    Ticks(300 + 172800 - 1);
    EXPECT_TRUE(Stage()->bGameDouble);
    EXPECT_TRUE(Stage()->bGameBuff);
    Tick();
    EXPECT_FALSE(Stage()->bGameDouble);
    EXPECT_FALSE(Stage()->bGameBuff);
    // The extension is used up by the run that ends, which brings the next duration back to 300.
    EXPECT_EQ(Stage()->Speed48, 0);
    EXPECT_EQ(Stage()->Buff48, 0);
    EXPECT_EQ(Logic()->GetGameDoubleDuration(), 300);
}

TEST_F(BoostRules, ClocksOnlyCountWhileTheButtonExists) {
    Logic()->StartGameBuff();
    Logic()->boostBtnExists[BOOST_ATTACK] = false;
    // 400 ticks would outlast the 300-second run, yet the clock stays at 0 because the button is
    // gone. After the rebuild the whole 300 seconds are still to come.
    Ticks(400);
    EXPECT_TRUE(Stage()->bGameBuff);
    EXPECT_EQ(Stage()->nBuffTime, 0);
    Logic()->ShowGameBuffBtn(nullptr);
    EXPECT_EQ(scene_.calls.back(), "Opacity 2 127");  // rebuilt dimmed while running
    Ticks(300);
    EXPECT_FALSE(Stage()->bGameBuff);
}

TEST_F(BoostRules, AutoStartsAndStopsTheSceneTimer) {
    ShowPlayScene();
    // Marks the auto guide as already seen. Without it the first touch goes to the guide, as
    // AutoGuideOncePerSave shows.
    GameHelper::getInstance()->GetData()->bAFG = true;
    Logic()->TouchGameAuto();
    EXPECT_TRUE(Stage()->bGameAuto);
    EXPECT_EQ(scene_.calls, (std::vector<std::string>{"Opacity 1 127", "StartAutoTouch"}));
    EXPECT_EQ(EffectsPlayed(), std::vector<std::string>{"BtnTouch.mp3"});
    scene_.calls.clear();
    for (int i = 0; i < 300; ++i) {
        // Calls the one check rather than Tick, which would also record label calls. StopAutoTouch
        // can then be the only entry in the list.
        Logic()->CheckGameAutoTime();
    }
    EXPECT_EQ(scene_.calls, std::vector<std::string>{"StopAutoTouch"});
}

TEST_F(BoostRules, AutoGuideOncePerSave) {
    // The first touch goes to the guide: it sets bAFG and plays the popup sound instead of the
    // button sound.
    Logic()->TouchGameAuto();
    EXPECT_TRUE(GameHelper::getInstance()->GetData()->bAFG);
    EXPECT_EQ(EffectsPlayed(), std::vector<std::string>{"popup.mp3"});
}

TEST_F(BoostRules, FreeBelowStageThirty) {
    ShowPlayScene();
    // 29 is the last free stage; the tests below use 30, the first that asks for a video.
    Stage()->nNowStage = 29;
    Logic()->TouchGameDouble();
    EXPECT_TRUE(Stage()->bGameDouble);
    // The first free boost of the save says so once.
    EXPECT_TRUE(GameHelper::getInstance()->GetData()->bAF);
    EXPECT_TRUE(GameHelper::CheckTagShowing(playScene_.get(), POPUP_TAG_POPUP));
    // An open popup blocks the boost buttons, so the notice has to be closed before the next touch
    // can count.
    GameHelper::getInstance()->ClosePopup();
    Logic()->TouchGameBuff();
    EXPECT_TRUE(Stage()->bGameBuff);
    // bAF is already set by the first free boost, so the second one starts without a notice.
    EXPECT_FALSE(GameHelper::getInstance()->bPopupOpen);
    EXPECT_EQ(EffectsPlayed(),
              (std::vector<std::string>{"BtnTouch.mp3", "BtnTouch.mp3", "BtnTouch.mp3"}));
}

TEST_F(BoostRules, FromStageThirtyAVideoIsNeeded) {
    ShowPlayScene();
    Stage()->nNowStage = 30;
    Logic()->TouchGameDouble();  // the host has no video ready
    EXPECT_FALSE(Stage()->bGameDouble);
    EXPECT_TRUE(ads_.videos.empty());
    EXPECT_EQ(EffectsPlayed(), std::vector<std::string>{"popup.mp3"});
    EXPECT_TRUE(GameHelper::CheckTagShowing(playScene_.get(), POPUP_TAG_POPUP));
}

TEST_F(BoostRules, FromStageThirtyAReadyVideoIsShownAndMarkedForItsBoost) {
    ShowPlayScene();
    Stage()->nNowStage = 30;
    ads_.ready = true;
    Logic()->TouchGameBuff();
    EXPECT_FALSE(Stage()->bGameBuff);  // the boost starts when the video pays out
    using Video = std::pair<int, VIDEO_GRANT>;
    // Placement 2, marked for the attack buff only.
    EXPECT_EQ(ads_.videos, (std::vector<Video>{{2, VIDEO_GRANT_GAME_BUFF}}));
    EXPECT_EQ(EffectsPlayed(), std::vector<std::string>{"BtnTouch.mp3"});
    Logic()->TouchGameDouble();  // a video is already playing
    EXPECT_EQ(ads_.videos.size(), 1u);
}

TEST_F(BoostRules, RunningCoolingOrSuspendedButtonsDoNothing) {
    Stage()->bGameDouble = true;      // running
    // For speed, auto and attack the bEnable flag is true while cooling, the reverse of what
    // IsGameDoubleEnable returns. bEnableDungeonHP goes the other way and is true when the heal
    // can be used.
    Stage()->bEnableGameBuff = true;  // cooling
    Logic()->TouchGameDouble();
    Logic()->TouchGameBuff();
    EXPECT_EQ(Stage()->nDoubleTime, 0);
    EXPECT_FALSE(Stage()->bGameBuff);

    Stage()->bGameDouble = false;
    Stage()->bEnableGameBuff = false;
    Logic()->battleMode = true;  // a battle against another team
    Logic()->TouchGameDouble();
    Logic()->TouchGameAuto();
    // The popup opens as battle mode ends, so the attack touch is stopped by the popup alone and
    // not by the battle.
    GameHelper::getInstance()->bPopupOpen = true;
    Logic()->battleMode = false;
    Logic()->TouchGameBuff();
    EXPECT_FALSE(Stage()->bGameDouble);
    EXPECT_FALSE(Stage()->bGameAuto);
    EXPECT_FALSE(Stage()->bGameBuff);
    EXPECT_TRUE(EffectsPlayed().empty());

    // A dungeon is allowed.
    GameHelper::getInstance()->bPopupOpen = false;
    // A dungeon also runs in battle mode; dungeonActive is what lets the touch through.
    Logic()->battleMode = true;
    Logic()->dungeonActive = true;
    Logic()->TouchGameBuff();
    EXPECT_TRUE(Stage()->bGameBuff);
}

TEST_F(BoostRules, DungeonHPHealsAndCoolsDown) {
    Logic()->dungeonActive = true;
    Logic()->ShowDungeonHPBtn(nullptr);
    Stage()->bEnableDungeonHP = true;
    EXPECT_EQ(Logic()->GetDungeonHPString(), "HP 10% UP");
    // The heal is a tenth of the maximum: 950 + 100 would be 1050, so the cap shows.
    Logic()->myHPMax = 1000;
    Logic()->myHP = 950;
    scene_.calls.clear();
    Logic()->StartDungeonHP();
    EXPECT_DOUBLE_EQ(Logic()->myHP, 1000);  // capped at the maximum
    EXPECT_FALSE(Logic()->IsDungeonHPEnable());
    EXPECT_EQ(scene_.calls, (std::vector<std::string>{"UpdateMyHP", "Opacity 3 127"}));
    EXPECT_EQ(Logic()->GetDungeonHPString(), "00:03:00");

    Logic()->myHP = 100;
    // The heal cools down for 180 seconds, so one is left after 179 ticks and the label is still
    // red.
    Ticks(179);
    EXPECT_FALSE(Logic()->IsDungeonHPEnable());
    EXPECT_EQ(Logic()->GetBoostLabel(BOOST_DUNGEON_HP).r, 250);
    Tick();
    EXPECT_TRUE(Logic()->IsDungeonHPEnable());
    // StartDungeonHP heals even while the flag says cooling, here from 100 to 200. The flag is
    // honoured in TouchDungeonHP, so a caller that skips the touch has to check it itself.
    Stage()->bEnableDungeonHP = false;
    Stage()->nDungeonHpCoolTime = 0;
    Logic()->StartDungeonHP();
    EXPECT_DOUBLE_EQ(Logic()->myHP, 200);
}

TEST_F(BoostRules, DungeonHPButtonNeedsAVideo) {
    Logic()->dungeonActive = true;
    Logic()->battleMode = true;
    Stage()->bEnableDungeonHP = true;
    Logic()->TouchDungeonHP();  // no video ready
    EXPECT_TRUE(Logic()->IsDungeonHPEnable());
    // Without a video the heal is not spent: the button stays enabled and only the popup sound is
    // heard.
    EXPECT_EQ(EffectsPlayed(), std::vector<std::string>{"popup.mp3"});
    Stage()->bEnableDungeonHP = false;
    Logic()->TouchDungeonHP();  // cooling: nothing at all
    EXPECT_EQ(EffectsPlayed().size(), 1u);
}

}  // namespace

namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// A stored clock or extension at the ends of the 32-bit range (read so from a damaged or edited
// save) ends its run or cool-down and shows a time, without a signed overflow on the next second:
// under UndefinedBehaviorSanitizer a wrap aborts the test.
TEST_F(BoostRules, ClocksAtTheEndsOfTheirRangeNeitherWrapNorStick) {
    Stage()->bGameDouble = true;
    Stage()->nDoubleTime = kMin;
    // The time left is the duration minus the clock, and 300 - kMin does not fit in an int, so the
    // label shows the largest time instead.
    EXPECT_EQ(Logic()->GetGameDoubleString(), QuillCommon::GetTimeStr(kMax));
    Stage()->Speed48 = kMax;
    Stage()->nDoubleTime = 0;
    // 300 + kMax is held at kMax in the same way.
    EXPECT_EQ(Logic()->GetGameDoubleDuration(), kMax);
    // Clears the extension so that the duration is 300 again and the clock at kMax lies far past
    // it.
    Stage()->Speed48 = 0;
    Stage()->nDoubleTime = kMax;
    Tick();
    EXPECT_FALSE(Stage()->bGameDouble);  // the run is over
    // The clock is left at kMax: the tick ends the run without adding a second to it.
    EXPECT_EQ(Stage()->nDoubleTime, kMax);

    Stage()->bGameAuto = false;
    Stage()->bEnableGameAuto = true;  // cooling down
    Stage()->nAutoCoolTime = kMin;
    // A cool-down clock at kMin shows zero time, unlike a run clock at kMin, which shows the
    // largest.
    EXPECT_EQ(Logic()->GetGameAutoString(), QuillCommon::GetTimeStr(0));
    Stage()->nAutoCoolTime = kMax;
    Tick();
    EXPECT_FALSE(Stage()->bEnableGameAuto);  // usable again
    EXPECT_EQ(Stage()->nAutoCoolTime, kMax);

    Logic()->dungeonActive = true;
    Logic()->ShowDungeonHPBtn(nullptr);
    // False means cooling here, the opposite of bEnableGameAuto above.
    Stage()->bEnableDungeonHP = false;
    Stage()->nDungeonHpCoolTime = kMin;
    EXPECT_EQ(Logic()->GetDungeonHPString(), QuillCommon::GetTimeStr(0));
    Stage()->nDungeonHpCoolTime = kMax;
    Tick();
    EXPECT_TRUE(Stage()->bEnableDungeonHP);
    EXPECT_EQ(Stage()->nDungeonHpCoolTime, kMax);
}

}  // namespace
