// The tap battle of the play scene, seen as the player sees it: the wave on screen, taps in and
// out of the zone, the strike timers, kills, cleared waves, stage ups, deaths, popups, back key.

#include <limits>

#include "PlaySceneFixture.h"

namespace {

// A fresh human player hits the stage-1 elf for 1.5 x 1.1.
constexpr double kStrike = 1.65;
// The stage-1 elf hits the human for 1 x 0.9.
constexpr double kBlow = 0.9;

int StrikesTaken(double hpBefore, double hpNow) {
    return static_cast<int>(std::lround((hpBefore - hpNow) / kStrike));
}

using GameBattle = PlaySceneTest;

TEST_F(GameBattle, FirstWaveAtStageOneShowsOneElfAndTheRaceGreeting) {
    Start();
    // One enemy, its flash copy and its shadow; nothing of a second enemy.
    ASSERT_NE(Game()->GetChildByTag(::Game::kTagEnemy), nullptr);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagFlash), nullptr);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagShadow), nullptr);
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagEnemy + 1), nullptr);
    auto* enemy = dynamic_cast<engine::Sprite*>(Game()->GetChildByTag(::Game::kTagEnemy));
    EXPECT_EQ(enemy->RequestedImage(), "elf-0.png");
    EXPECT_EQ(enemy->Opacity(), 255);
    auto* front = dynamic_cast<engine::Sprite*>(Game()->GetChildByTag(::Game::kTagFrontBg));
    auto* back = dynamic_cast<engine::Sprite*>(Game()->GetChildByTag(::Game::kTagBackBg));
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(front->RequestedImage(), "battle_bg_elf.png");
    EXPECT_EQ(back->Opacity(), 0);

    EXPECT_NE(LabelWith("Lv.1\nelf0!"), nullptr) << Dump();
    EXPECT_NE(LabelWith("10 / 10"), nullptr);
    // The new wave's opening blow has landed 0.1 s in.
    EXPECT_NE(LabelWith(QuillCommon::TransNumberPostfix(120 - kBlow) + " / 120"), nullptr)
        << Dump();
    EXPECT_EQ(Played("Atk0.mp3"), 1);
    EXPECT_NE(LabelWith("1"), nullptr);   // the stage
    EXPECT_NE(LabelWith("30"), nullptr);  // the silver pot: 30 x stage 1
    engine::Node* portrait = Game()->GetChildByTag(::Game::kTagPortrait);
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->Position().x, 4);
    EXPECT_EQ(portrait->Position().y, 417);
    EXPECT_EQ(portrait->LocalZOrder(), ::Game::kZPortrait);
    EXPECT_EQ(Played("humanfirst.mp3"), 1);
    EXPECT_EQ(Settings()->nGameCount, 1);
    EXPECT_EQ(Game()->SelectedTab(), BTN_INFO);
    EXPECT_FALSE(Game()->IsDeckHidden());
}

TEST_F(GameBattle, TheGreetingIsTheRacesAndOnlyAtTheStartOfARaceBlock) {
    struct Case {
        int race, enemyId, step;
        const char* greeting;  // nullptr: none
    } cases[] = {
        {RACE_HUMAN, 0, 1, "humanfirst.mp3"}, {RACE_ELF, 0, 1, "elffirst.mp3"},
        {RACE_DEMON, 0, 1, "demonfirst.mp3"}, {RACE_HUMAN, 3, 1, nullptr},
        {RACE_HUMAN, 0, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.race) + " " + std::to_string(c.enemyId) + " " +
                     std::to_string(c.step));
        ClearEffects();
        Settings()->nChrType = c.race;
        Stage()->nNowEnemyId = c.enemyId;
        Stage()->nStateStep = c.step;
        Start();
        const int greetings =
            Played("humanfirst.mp3") + Played("elffirst.mp3") + Played("demonfirst.mp3");
        EXPECT_EQ(greetings, c.greeting ? 1 : 0);
        if (c.greeting) {
            EXPECT_EQ(Played(c.greeting), 1);
        }
        engine::Director::getInstance()->End();
    }
}

TEST_F(GameBattle, TapsStrikeOnlyInTheZoneAndOnlyOnceTheEnemyIsReady) {
    engine::Director::getInstance()->RunWithScene(::Game::createScene());
    // The enemy is still appearing: nothing is hit; a tap above the deck only puts it away.
    TapAt(200, 400);
    EXPECT_EQ(EnemyHP(), 10);
    EXPECT_TRUE(Game()->IsDeckHidden());
    Game()->ShowDeck();
    Advance(0.35);
    ASSERT_TRUE(Game()->IsEnemyReady());

    // With the deck shown a tap on the deck does nothing at all.
    TapAt(200, 300);
    EXPECT_EQ(EnemyHP(), 10);
    EXPECT_FALSE(Game()->IsDeckHidden());
    // Above the deck it strikes and puts the deck away.
    TapAt(200, 400);
    EXPECT_DOUBLE_EQ(EnemyHP(), 10 - kStrike);
    EXPECT_TRUE(Game()->IsDeckHidden());
    EXPECT_EQ(Played("Atk0.mp3"), 2);  // the enemy's opening blow, then the strike
    // With the deck hidden everything above the tab bar strikes.
    TapAt(200, 80);
    EXPECT_DOUBLE_EQ(EnemyHP(), 10 - 2 * kStrike);
    TapAt(200, 70);
    EXPECT_DOUBLE_EQ(EnemyHP(), 10 - 2 * kStrike);
    EXPECT_EQ(Stage()->nTouch, 2);
    EXPECT_NE(LabelWith("6.7 / 10"), nullptr) << Dump();
    // Each strike floats its number (white, size 20 for an ordinary hit).
    const auto numbers = engine::FindInTree(*Game(), [](engine::Node& n) {
        auto* label = dynamic_cast<engine::Label*>(&n);
        return label != nullptr && n.LocalZOrder() == ::Game::kZEffects &&
               label->FontSize() == 20 &&
               label->String() == QuillCommon::TransNumberPostfix(1.5 * 1.1);
    });
    EXPECT_EQ(numbers.size(), 2u) << Dump();
}

TEST_F(GameBattle, StrikeAndEnemyTimersFireEveryOtherTickUnlessTheSpeedBoostRuns) {
    struct Case {
        bool speed, autoBoost;
        double seconds;      // after the enemy is ready (0.2 s into the scene)
        int strikes, blows;  // blows: the opening blow of the wave and those of the timer
    } cases[] = {
        // Standard attack every 1.25 s, firing on odd ticks: at 1.25 and 3.75 s.
        {false, false, 4.0, 2, 3},
        // Speed: every tick, at 1.25, 2.5 and 3.75 s; the enemy every second.
        {true, false, 4.0, 3, 5},
        // Auto attack every 0.2 s firing on odd ticks (0.2, 0.6, 1.0), plus no standard tick yet.
        {false, true, 0.9, 3, 1},
        // Auto with speed: 0.2, 0.4, ..., 1.0.
        {true, true, 0.9, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.speed ? "speed " : "") + (c.autoBoost ? "auto" : ""));
        Stage()->bGameDouble = c.speed;
        Stage()->bGameAuto = c.autoBoost;
        Player()->nHPNow = Player()->nHPMax = 120;
        Start();
        Advance(c.seconds - 0.01);
        EXPECT_EQ(StrikesTaken(10, EnemyHP()), c.strikes);
        EXPECT_NEAR(Player()->nHPNow, 120 - c.blows * kBlow, 1e-9);
        engine::Director::getInstance()->End();
        Logic()->MakeEnemy();
    }
}

TEST_F(GameBattle, AKillPaysTheWaveAndTheNextWaveComesAfterTheWalk) {
    Player()->nAttack = 100;
    Start();
    TapAt(200, 400);
    EXPECT_TRUE(Game()->IsBusy());
    EXPECT_EQ(EnemyHP(), 0);
    // A tap while the enemy fades out strikes nothing (the enemy's opening blow and the
    // strike sounded).
    TapAt(200, 400);
    EXPECT_EQ(Played("Atk0.mp3"), 2);

    // The fade-out ends: the wave is cleared and paid.
    Advance(0.55);
    EXPECT_EQ(Stage()->nStateStep, 2);
    EXPECT_EQ(Stage()->nTotalStep, 2);
    EXPECT_EQ(Player()->nSilver, 30);
    EXPECT_EQ(Player()->nGem, 301);  // the clear gem of new ground
    EXPECT_EQ(Player()->nExp, 2);
    EXPECT_EQ(Played("getCoin.mp3"), 1);
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagEnemy), nullptr);
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagPortrait), nullptr);
    EXPECT_NE(LabelWith("+ 30"), nullptr) << Dump();
    EXPECT_FALSE(Game()->IsEnemyReady());

    // 1.5 s of walking, then the wave of step 2.
    Advance(1.4);
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagEnemy), nullptr);
    Advance(0.3);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagEnemy), nullptr);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagEnemy + 1), nullptr);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagPortrait), nullptr);
    EXPECT_FALSE(Game()->IsBusy());
    EXPECT_TRUE(Game()->IsEnemyReady());
    EXPECT_NE(LabelWith("30"), nullptr);  // a full pot again

    // The first of the two falls: the second steps forward without a walk.
    TapAt(200, 400);
    Advance(0.55);
    EXPECT_EQ(Logic()->wavePosition, 1);
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagEnemy), nullptr);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagEnemy + 1), nullptr);
    EXPECT_EQ(Stage()->nStateStep, 2);
    EXPECT_FALSE(Game()->IsBusy());
}

TEST_F(GameBattle, TheSilverBonusOfAClearedWaveIsFoundHalfWayThroughALongerWalk) {
    Player()->nAttack = 100;
    Start();
    Rolls({1000, 1000, 450});  // no critical, no voice, the silver bonus
    TapAt(200, 400);
    Advance(0.55);
    EXPECT_EQ(Player()->nSilver, 30);
    Advance(1.6);  // the bonus comes after 1.5 s of the walk
    EXPECT_EQ(Player()->nSilver, 90);
    EXPECT_TRUE(ToastShows("hide_gold!")) << Dump();
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagEnemy), nullptr);
    Advance(1.7);  // 3.2 s in all
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagEnemy + 1), nullptr);
}

TEST_F(GameBattle, ClearingStepFiveRaisesTheStageWithItsRewardsAndTheLongWalk) {
    Stage()->nStateStep = 5;
    Stage()->nTotalStep = 5;
    Stage()->nStageMaxStepForGem = 5;
    Player()->nAttack = 1000;
    Start();
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(Game()->GetChildByTag(::Game::kTagEnemy + i), nullptr) << i;
        TapAt(200, 400);
        Advance(0.55 + 0.2);
    }
    EXPECT_EQ(Stage()->nNowStage, 2);
    EXPECT_EQ(Stage()->nBestStage, 2);
    EXPECT_EQ(Stage()->nStateStep, 1);
    EXPECT_EQ(Stage()->nNowEnemyId, 1);
    EXPECT_EQ(Player()->nSilver, 30);
    EXPECT_EQ(Player()->nGem, 302);  // two clear gems for step 1 of a new stage
    // The companions left with the last enemy; the portrait too.
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagPortrait), nullptr);

    Advance(2.5);
    EXPECT_EQ(Played("move_walk01.mp3"), 2);
    EXPECT_EQ(Played("floor.mp3"), 1);
    auto* enemy = dynamic_cast<engine::Sprite*>(Game()->GetChildByTag(::Game::kTagEnemy));
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->RequestedImage(), "elf-1.png");
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagEnemy + 1), nullptr);
    EXPECT_NE(LabelWith("2"), nullptr) << Dump();  // the stage label rolled up
    EXPECT_NE(LabelWith("60"), nullptr);           // the pot of stage 2
    EXPECT_NE(LabelWith("20 / 20"), nullptr);
    EXPECT_FALSE(Game()->IsBusy());
}

TEST_F(GameBattle, TheNextRaceBlockBringsItsBackgroundAndTheGreeting) {
    Stage()->nNowStage = 11;
    Stage()->nBestStage = 11;
    Stage()->nStateStep = 5;
    Stage()->nNowEnemyId = 10;
    Stage()->nNowEnemyRace = RACE_ELF;
    Player()->nAttack = 1e6;
    Start();
    EXPECT_EQ(Played("humanfirst.mp3"), 0);
    for (int i = 0; i < 5; ++i) {
        TapAt(200, 400);
        Advance(0.55 + 0.2);
    }
    Advance(2.5);
    EXPECT_EQ(Stage()->nNowEnemyRace, RACE_DEMON);
    EXPECT_EQ(Stage()->nNowEnemyId, 0);
    auto* front = dynamic_cast<engine::Sprite*>(Game()->GetChildByTag(::Game::kTagFrontBg));
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->RequestedImage(), "battle_bg_demon.png");
    auto* enemy = dynamic_cast<engine::Sprite*>(Game()->GetChildByTag(::Game::kTagEnemy));
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->RequestedImage(), "demon-0.png");
    EXPECT_EQ(Played("humanfirst.mp3"), 1);
}

TEST_F(GameBattle, AReturningPlayerStartsAtFullHealthAndOutlivesTheOpeningBlow) {
    // Saved as the last fight left them: a few hit points, fewer than one blow of this enemy.
    Stage()->nNowStage = 3;
    Stage()->nStateStep = 3;
    Stage()->nTotalStep = 13;
    Stage()->nNowEnemyLevel = 13;
    Player()->nHPMax = 480;
    Player()->nHPNow = 0.5;
    engine::Director::getInstance()->RunWithScene(::Game::createScene());
    EXPECT_DOUBLE_EQ(Player()->nHPNow, 480);
    // The wave's opening blow lands 0.1 s in, before the enemy can be hit.
    Advance(0.05);
    EXPECT_DOUBLE_EQ(Player()->nHPNow, 480);
    Advance(0.07);
    EXPECT_LT(Player()->nHPNow, 480);
    EXPECT_GT(Player()->nHPNow, 0);
    EXPECT_FALSE(Game()->IsEnemyReady());
    EXPECT_EQ(Played("Atk0.mp3"), 1);
    Advance(0.1);
    EXPECT_TRUE(Game()->IsEnemyReady());
    EXPECT_FALSE(Game()->IsBusy());
}

TEST_F(GameBattle, ADeathSendsThePlayerBackToStepOneAndEmptiesThePot) {
    Stage()->nNowStage = 3;
    Stage()->nStateStep = 3;
    Stage()->nTotalStep = 13;
    Stage()->nNowEnemyLevel = 13;
    Start();
    Player()->nHPNow = 1;
    EXPECT_NE(LabelWith("90"), nullptr);
    // The enemy's first blow lands at 2 s (its timer fires on even ticks) and kills.
    Advance(2.0);
    EXPECT_EQ(Player()->nHPNow, 0);
    EXPECT_TRUE(Game()->IsBusy());
    EXPECT_EQ(Stage()->nStateStep, 1);
    EXPECT_EQ(Stage()->nTotalStep, 11);
    EXPECT_EQ(Stage()->nNowStage, 3);
    EXPECT_EQ(Player()->nTempGold, 0);
    EXPECT_EQ(LabelWith("90"), nullptr);
    EXPECT_TRUE(ToastShows("init_chapter!"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Game()->GetChildByTag(::Game::kTagEnemy + i), nullptr);
    }
    // A tap meanwhile strikes nothing.
    const int sounds = Played("Atk0.mp3");
    TapAt(200, 400);
    EXPECT_EQ(Played("Atk0.mp3"), sounds);

    // A second later the new wave comes and the player is whole again; its opening blow lands
    // 0.1 s after that.
    Advance(1.0 - 2 * kTick);
    EXPECT_FALSE(Game()->IsBusy());
    EXPECT_EQ(Player()->nHPNow, Player()->nHPMax);
    EXPECT_NE(LabelWith("120 / 120"), nullptr);
    Advance(2 * kTick);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagEnemy), nullptr);
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagEnemy + 1), nullptr);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagPortrait), nullptr);
    EXPECT_EQ(Logic()->deathStreak, 1);
    EXPECT_NE(LabelWith("90"), nullptr);  // a new wave, a new pot
}

TEST_F(GameBattle, TheFifthDeathInARowCostsAStage) {
    Stage()->nNowStage = 3;
    Stage()->nStateStep = 1;
    Stage()->nTotalStep = 11;
    Stage()->nNowEnemyLevel = 11;
    Logic()->deathStreak = 4;
    Start();
    Player()->nHPNow = 1;
    Advance(2.0);
    EXPECT_EQ(Stage()->nNowStage, 2);
    EXPECT_EQ(Stage()->nTotalStep, 6);
    EXPECT_TRUE(ToastShows("five_fail!"));
    Advance(1.5);
    EXPECT_NE(LabelWith("60"), nullptr);  // the pot of the lowered stage
    EXPECT_NE(LabelWith("2"), nullptr);   // the stage label rolled down
    EXPECT_EQ(Logic()->deathStreak, 1);
}

TEST_F(GameBattle, APopupPausesTheSceneAndTapsBehindItDoNotStrike) {
    Start();
    Helper()->NotifyPopup(Game(), "Hello", true);
    EXPECT_TRUE(engine::Director::getInstance()->IsPaused());
    Advance(5);
    EXPECT_EQ(EnemyHP(), 10);
    EXPECT_DOUBLE_EQ(Player()->nHPNow, 120 - kBlow);  // only the wave's opening blow
    TapAt(200, 400);
    EXPECT_EQ(EnemyHP(), 10);
    EXPECT_FALSE(Game()->IsDeckHidden());
    // Even a touch end that reaches the scene does not strike while the popup shows.
    Game()->OnTouchEnded({200, 400});
    EXPECT_EQ(EnemyHP(), 10);

    Helper()->ClosePopup();
    EXPECT_FALSE(engine::Director::getInstance()->IsPaused());
    Advance(1.25);
    EXPECT_EQ(StrikesTaken(10, EnemyHP()), 1);
}

TEST_F(GameBattle, TheBackKeyClosesWhatShowsElseHidesTheDeckElseAsksToQuit) {
    Start();
    // A notice closes.
    Helper()->NotifyPopup(Game(), "Hello", true);
    Back();
    EXPECT_EQ(Game()->GetChildByTag(POPUP_TAG_POPUP), nullptr);
    EXPECT_FALSE(Helper()->bPopupOpen);
    // A toast closes.
    Helper()->ToastPopup(Game(), "Toast", 2.0f);
    Back();
    EXPECT_EQ(Game()->GetChildByTag(POPUP_TAG_TOAST), nullptr);
    // Nothing open: the deck goes down.
    Back();
    EXPECT_TRUE(Game()->IsDeckHidden());
    Advance(0.4);
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagDeck)->Position().y, ::Game::kDeckHiddenY);
    // With the deck down: the quit question, which pauses the game; back again resumes.
    Back();
    EXPECT_NE(Game()->GetChildByTag(POPUP_TAG_QUIT), nullptr);
    EXPECT_TRUE(engine::Director::getInstance()->IsPaused());
    Back();
    EXPECT_EQ(Game()->GetChildByTag(POPUP_TAG_QUIT), nullptr);
    EXPECT_FALSE(engine::Director::getInstance()->IsPaused());
    EXPECT_FALSE(Helper()->bPopupOpen);
}

TEST_F(GameBattle, TickCountersRestartAtTwoBeforeTheirLimit) {
    EXPECT_EQ(::Game::NextTick(0), 1);
    EXPECT_EQ(::Game::NextTick(::Game::kCounterLimit - 1), ::Game::kCounterLimit);
    EXPECT_EQ(::Game::NextTick(::Game::kCounterLimit), 2);
}

TEST_F(GameBattle, TheSceneLeavesNothingInstalledWhenItGoes) {
    Start();
    EXPECT_TRUE(Ports::Play().IsInstalled());
    EXPECT_EQ(Ports::Play().Get().PopupLayer(), Game());
    engine::Director::getInstance()->End();
    EXPECT_FALSE(Ports::Play().IsInstalled());
}

}  // namespace

// Counters read at the end of their range from an edited or damaged save (2^31 and more are read
// as 2,147,483,647): building the scene and tapping leave them there instead of wrapping, which
// the undefined-behaviour checker would stop on.
TEST_F(GameBattle, CountersAtTheirLimitNeitherWrapOnEntryNorOnATap) {
    constexpr int kMax = std::numeric_limits<int>::max();
    Settings()->nGameCount = kMax;
    Stage()->nTouch = kMax;
    engine::Director::getInstance()->RunWithScene(::Game::createScene());
    Advance(0.35);
    ASSERT_TRUE(Game()->IsEnemyReady());
    TapAt(200, 400);
    EXPECT_EQ(Stage()->nTouch, kMax);
    EXPECT_GE(Settings()->nGameCount, 0);
}
