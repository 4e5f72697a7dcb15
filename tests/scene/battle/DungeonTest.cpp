// The dungeons from their button to their end: entries free and paid, the march with its finds,
// enemies, captures, deaths and revivals, the clear paid once a day.

#include "scene/battle/BattleFixture.h"

namespace {

class DungeonTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        Logic()->GetData()->nNowStage = 60;
        Start();
    }

    battle::Dungeon& Run() { return Game()->Battle().dungeon; }

    // The dungeon button, dungeon `n` marked, its "enter".
    void Enter(int n) {
        Game()->EnterDungeon();
        ASSERT_NE(Game()->GetChildByTag(19), nullptr) << Dump();
        engine::MenuItem* castle = ButtonTagged(n, TopPopup());
        ASSERT_NE(castle, nullptr) << Dump();
        TapOn(castle);
        engine::MenuItem* enter = ButtonIn(TopPopup(), "enter!");
        ASSERT_NE(enter, nullptr) << Dump();
        TapOn(enter);
    }

    // A step that meets an enemy, which is then on screen and may be struck.
    void MeetEnemy() {
        Rolls({320, 100});
        TapAt(197, 450);
        Advance(0.6);
        ASSERT_TRUE(Run().foeReady);
    }
};

TEST_F(DungeonTest, TheFirstEntryOfTheDayIsFreeAndTheNextOnesCostMore) {
    const double gems = Player()->nGem;
    Enter(3);
    EXPECT_TRUE(Logic()->dungeonActive);
    EXPECT_TRUE(Logic()->battleMode);
    EXPECT_EQ(Player()->nGem, gems);
    EXPECT_EQ(Logic()->GetData()->Lv3_Try, 0);
    EXPECT_EQ(Run().distanceLeft, 7000);
    for (double price : {15.0, 30.0}) {
        Run().CloseDungeon();
        ExpectNormalPlay();
        const double before = Player()->nGem;
        Enter(3);
        EXPECT_EQ(before - Player()->nGem, price);
    }
    EXPECT_EQ(Logic()->GetData()->Lv3_Try, 2);
}

TEST_F(DungeonTest, BelowStage60AndWithoutGemsNothingStarts) {
    Logic()->GetData()->nNowStage = 59;
    Game()->EnterDungeon();
    EXPECT_TRUE(PopupShows("limit100!"));
    Game()->CloseRaceWarPopup();
    Logic()->GetData()->nNowStage = 60;
    Logic()->GetData()->DungeonF = true;
    Player()->nGem = 4;
    Enter(1);
    EXPECT_TRUE(PopupShows("need_gem!"));
    EXPECT_EQ(Player()->nGem, 4);
    EXPECT_FALSE(Logic()->battleMode);
}

TEST_F(DungeonTest, StepsMarchAndAFindPaysIntoThePot) {
    Enter(1);
    TapAt(197, 450);
    EXPECT_EQ(Run().distanceLeft, 1999);
    Advance(2);
    // A find: the 4 % roll, no enemy, orbs.
    Rolls({320, 800, 100});
    TapAt(197, 450);
    EXPECT_TRUE(Run().findOrbs);
    Advance(3.5);
    EXPECT_EQ(Run().orbPot, 1);
    EXPECT_FALSE(Run().walkBusy);
    // Strike timers step too.
    const int left = Run().distanceLeft;
    Advance(2.6);
    EXPECT_LT(Run().distanceLeft, left);
}

TEST_F(DungeonTest, ABeatenEnemyMayJoinAndJoinsOnlyWhenTheDungeonIsCleared) {
    Enter(1);
    MeetEnemy();
    Player()->nAttack = 1e12;
    Rolls({1000, 1000, 510});  // no critical, no voice; the capture roll
    TapAt(197, 450);
    Advance(0.5);
    ASSERT_EQ(Run().captured.size(), 1u);
    EXPECT_TRUE(ToastShows("get_friend_d!"));
    EXPECT_FALSE(Run().encounter);
    const std::size_t owned = SkillManager::getInstance()->GetData()->arFriendList.size();
    Run().distanceLeft = 1;
    TapAt(197, 450);
    ASSERT_NE(ButtonIn(TopPopup(), "reward_dungeon!"), nullptr) << Dump();
    TapOn(ButtonIn(TopPopup(), "reward_dungeon!"));
    ExpectNormalPlay();
    EXPECT_EQ(SkillManager::getInstance()->GetData()->arFriendList.size(), owned + 1);
}

struct DeathCase {
    const char* name;
    double gems;
    bool revived;
};

class DungeonDeaths : public DungeonTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(DungeonDeaths, ADeathOffersARevivalForGems) {
    const DeathCase& c = GetParam();
    Player()->nHPMax = 1;
    Enter(4);
    Player()->nGem = c.gems;
    MeetEnemy();
    Advance(2.1);  // the enemy strikes
    EXPECT_TRUE(Run().dungeonHalted);
    Advance(3);  // the portrait fades, the leave popup opens
    ASSERT_NE(ButtonIn(TopPopup(), "reborn!"), nullptr) << Dump();
    TapOn(ButtonIn(TopPopup(), "reborn!"));
    if (c.revived) {
        EXPECT_TRUE(Logic()->dungeonActive);
        EXPECT_EQ(Player()->nGem, c.gems - 25);
        EXPECT_EQ(Logic()->myHP, Logic()->myHPMax);
        EXPECT_EQ(Run().reviveCount, 1);
        EXPECT_EQ(Run().GetRebornPrice(4), 50);
        EXPECT_TRUE(Run().foePresent);  // the enemy stays
    } else {
        ExpectNormalPlay();
        EXPECT_EQ(Player()->nGem, c.gems);
        EXPECT_FALSE(Logic()->GetData()->Lv4D_Clear);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DungeonDeaths,
                         ::testing::Values(DeathCase{"Revived", 100, true},
                                           DeathCase{"TooPoor", 24, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DungeonTest, AClearPaysOnceAndTheDungeonStaysClosedUntilTheDayChanges) {
    Host().Answer("getDayMMdd", "1226");
    Helper()->CheckDay();
    Enter(2);
    Run().orbPot = 7;
    Run().gemPot = 3;
    Run().distanceLeft = 1;
    const double orbs = Player()->nGold, gems = Player()->nGem;
    TapAt(197, 450);
    TapOn(ButtonIn(TopPopup(), "reward_dungeon!"));
    EXPECT_EQ(Player()->nGold, orbs + 7);
    EXPECT_EQ(Player()->nGem, gems + 3);
    EXPECT_TRUE(Run().IsDungeonCelar(2));
    EXPECT_TRUE(platform_.saves >= 1);
    // Paying again does nothing, and dungeon 2 has no button that day.
    Run().ClearDungeon();
    EXPECT_EQ(Player()->nGold, orbs + 7);
    Game()->EnterDungeon();
    EXPECT_EQ(ButtonTagged(2, TopPopup()), nullptr);
    EXPECT_EQ(Run().selectedDungeon, 1);
    Game()->CloseBattlePopup();
    Run().EnterDungeonReal(2);
    EXPECT_FALSE(Logic()->dungeonActive);
    // The next local day opens it again.
    Host().Answer("getDayMMdd", "1227");
    Helper()->CheckDay();
    EXPECT_FALSE(Run().IsDungeonCelar(2));
    Enter(2);
    EXPECT_TRUE(Logic()->dungeonActive);
}

TEST_F(DungeonTest, TheGemVideoPaysThePotThroughTheAdLayer) {
    Host().Answer("HasVideoAd", "1");
    Enter(1);
    Rolls({320, 800, 500});
    TapAt(197, 450);
    EXPECT_TRUE(Run().adOfferShown);
    TapOn(ButtonWith("show!"));
    ASSERT_EQ(Host().CallsOf("ShowVideoAd").size(), 1u);
    Helper()->bVideoShowing = false;
    Ports::BattleRules().Get().IncreaseDungeonGem();
    EXPECT_EQ(Run().gemPot, 10);
    EXPECT_FALSE(Run().walkBusy);
    // Once the dungeon has ended, a late grant pays nothing.
    Run().CloseDungeon();
    Ports::BattleRules().Get().IncreaseDungeonGem();
    EXPECT_EQ(Run().gemPot, 10);
}

TEST_F(DungeonTest, TheBackKeyOpensTheLeavePopupAndLeavingPaysNothing) {
    Enter(1);
    Run().orbPot = 5;
    const double orbs = Player()->nGold;
    Back();
    ASSERT_NE(ButtonIn(TopPopup(), "dungeon_out!"), nullptr) << Dump();
    Back();  // the popup closes, the march goes on
    EXPECT_TRUE(Logic()->dungeonActive);
    EXPECT_FALSE(Run().dungeonHalted);
    Back();
    TapOn(ButtonIn(TopPopup(), "dungeon_out!"));
    ExpectNormalPlay();
    EXPECT_EQ(Player()->nGold, orbs);
}

}  // namespace

namespace {

TEST_F(DungeonTest, TapsKeepMarchingThroughWalksFindsAndFights) {
    Player()->nAttack = 1e12;
    Player()->nHPMax = 1e12;
    Enter(1);
    for (int i = 0; i < 300; ++i) {
        if (i % 20 == 5) {
            Rolls({320, 100});  // an enemy
        } else if (i % 20 == 15) {
            Rolls({320, 800, 100});  // orbs
        }
        TapAt(197, 450);
        Advance(0.2);
    }
    // An enemy met during a walk comes at the next walk; the march never stalls.
    EXPECT_LT(Run().distanceLeft, 2000 - 200);
    EXPECT_GE(Run().orbPot, 1);
}

}  // namespace
