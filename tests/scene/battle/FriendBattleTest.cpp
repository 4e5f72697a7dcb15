// Group and friend battles from the battle tab to their end, against realmtap-server's teams.

#include "scene/battle/BattleFixture.h"

namespace {

class FriendBattleTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        UseServer();
        Start();
    }

    // The battle tab's popup, then the kind's "enter" (tag 1 group, 2 friend).
    void Enter(int kind) {
        Game()->TouchMainBtn(BTN_BATTLE);
        engine::MenuItem* enter = ButtonTagged(kind, TopPopup());
        ASSERT_NE(enter, nullptr) << Dump();
        TapOn(enter);
        Settle();
    }

    // The countdown, the opponent's entry and the blows until the result popup shows.
    void FightToResult() {
        for (int i = 0; i < 60 && Game()->GetChildByTag(12) == nullptr; ++i) {
            Advance(0.5);
            Settle();
        }
        ASSERT_NE(Game()->GetChildByTag(12), nullptr) << Dump();
    }

    static engine::MenuItem* ResultButton(const std::string& caption) {
        return ButtonIn(Game()->GetChildByTag(12), caption);
    }

    battle::FriendBattle& Run() { return Game()->Battle().friendBattle; }
};

struct RunCase {
    const char* name;
    int kind;       // 1 group, 2 friend
    bool strong;    // the player's side wins
    double change;  // what the run leaves on the currency once back in the game
};

class FriendBattleRuns : public FriendBattleTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(FriendBattleRuns, AFirstBattleWonOrLostPaysOrCostsItsAmount) {
    const RunCase& c = GetParam();
    if (c.kind == 2) {
        OwnFighter(c.strong ? 1e12 : 0.001);
    }
    Player()->nAttack = c.strong ? 1e12 : 0.001;
    Player()->nHPMax = c.strong ? 1e15 : 1;
    const double before = c.kind == 2 ? Player()->nGem : Player()->nGold;
    Enter(c.kind);
    EXPECT_TRUE(Logic()->battleMode);
    EXPECT_EQ(Logic()->friendMode, c.kind == 2);
    // The player's team went up for others to meet, and the server's bot answered.
    EXPECT_TRUE(Logged("INSERT_DATA: ok")) << ::testing::PrintToString(log_);
    EXPECT_TRUE(Run().enemyLoaded);
    EXPECT_EQ(Run().enemy.name.rfind("Training", 0), 0u) << Run().enemy.name;
    FightToResult();
    TapOn(ResultButton("ok!"));
    ExpectNormalPlay();
    EXPECT_EQ((c.kind == 2 ? Player()->nGem : Player()->nGold) - before, c.change);
    EXPECT_EQ(Game()->SelectedTab(), BTN_INFO);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FriendBattleRuns,
                         ::testing::Values(RunCase{"GroupWon", 1, true, 10},
                                           RunCase{"GroupLost", 1, false, -10},
                                           RunCase{"FriendWon", 2, true, 2},
                                           RunCase{"FriendLost", 2, false, -2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FriendBattleTest, WinsDoubleTheGroupRewardAndTheRunCountsOnce) {
    Player()->nAttack = 1e12;
    Player()->nHPMax = 1e15;
    const int runs = Logic()->GetData()->nPvPCnt;
    const double orbs = Player()->nGold;
    Enter(1);
    EXPECT_EQ(Logic()->GetData()->nPvPCnt, runs - 1);
    for (double expected : {10.0, 20.0, 40.0}) {
        FightToResult();
        EXPECT_EQ(Run().pendingReward, expected);
        if (expected < 40) {
            TapOn(ResultButton("one_more!"));
            Settle();
        }
    }
    TapOn(ResultButton("ok!"));
    // A second OK (a counter, a double tap) pays nothing more.
    Run().ReturnToGame();
    EXPECT_EQ(Player()->nGold, orbs + 40);
    EXPECT_EQ(Logic()->GetData()->nPvPCnt, runs - 1);
}

TEST_F(FriendBattleTest, ALostBattleGoesOnFullyHealedAfterTheRetryVideo) {
    Host().Answer("HasVideoAd", "1");
    Player()->nAttack = 0.001;
    Player()->nHPMax = 1;
    Enter(1);
    FightToResult();
    TapOn(ResultButton("one_more!"));
    ASSERT_EQ(Host().CallsOf("ShowVideoAd").size(), 1u);
    EXPECT_TRUE(Helper()->bVideoShowing);
    // The video ends rewarded: the ad layer pays the retry through the port.
    Player()->nHPMax = 1e15;
    Player()->nAttack = 1e12;
    Helper()->bVideoShowing = false;
    Ports::BattleRules().Get().ReturnToBattleAfterVideo();
    Settle();
    EXPECT_EQ(Run().roundNo, 2);
    EXPECT_EQ(Logic()->myHP, 1e15);
    FightToResult();
    EXPECT_EQ(Run().pendingReward, 10);
    // The continue is offered once per run; a second grant changes nothing.
    Ports::BattleRules().Get().ReturnToBattleAfterVideo();
    EXPECT_EQ(Run().roundNo, 2);
}

TEST_F(FriendBattleTest, AVideoThatEndsWithoutItsRewardEndsTheRunAsLost) {
    Host().Answer("HasVideoAd", "1");
    Player()->nAttack = 0.001;
    Player()->nHPMax = 1;
    const double orbs = Player()->nGold;
    Enter(1);
    FightToResult();
    TapOn(ResultButton("one_more!"));
    Helper()->bVideoShowing = false;
    Advance(1.1);
    ExpectNormalPlay();
    EXPECT_EQ(Player()->nGold, orbs - 10);
}

TEST_F(FriendBattleTest, EntryNeedsItsCurrencyAndAFighter) {
    Player()->nGold = 9;
    Enter(1);
    EXPECT_TRUE(PopupShows("need_orb10!"));
    EXPECT_FALSE(Logic()->battleMode);
    Helper()->ClosePopup();
    Enter(2);
    EXPECT_TRUE(PopupShows("one_friend!"));
    EXPECT_FALSE(Logic()->battleMode);
}

TEST_F(FriendBattleTest, TheBackKeyOnTheResultReturnsToTheGame) {
    Player()->nAttack = 1e12;
    Player()->nHPMax = 1e15;
    Enter(1);
    FightToResult();
    Back();
    ExpectNormalPlay();
}

}  // namespace
