// The race war from its button to its end against realmtap-server: the map, god battles, kill
// reports, a new war opening the result board and its reward reaching the inbox once.

#include "scene/battle/BattleFixture.h"

namespace {

class RaceWarTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        UseServer();
        Logic()->GetData()->nNowStage = 30;
        Start();
    }

    battle::RaceWar& War() { return Game()->Battle().raceWar; }

    void OpenMap() {
        Game()->EnterRaceWar();
        Settle();
        ASSERT_TRUE(War().warMapShown) << Dump();
    }

    // The popups of the war closed as the player would.
    void CloseNotices() {
        while (Game()->GetChildByTag(POPUP_TAG_POPUP) != nullptr && Helper()->bPopupOpen &&
               Game()->GetChildByTag(18) == nullptr) {
            Game()->CloseRaceWarPopup();
            Helper()->ClosePopup();
        }
    }

    // A battle against the elf god, the player strong enough to kill a god with each tap.
    void KillGods(int taps) {
        Player()->nAttack = 1e30;
        Player()->nHPMax = 1e30;
        TapOn(ButtonTagged(RACE_ELF, Stage()));
        ASSERT_TRUE(War().warBattleActive);
        for (int i = 0; i < taps; ++i) {
            TapAt(197, 450);
            Advance(0.6);  // the god fades out, the next one steps in
        }
        Advance(31);  // the battle's 30 seconds run out
        Settle();
        CloseNotices();
    }
};

TEST_F(RaceWarTest, BelowStage30TheWarStaysClosed) {
    Logic()->GetData()->nNowStage = 29;
    Game()->EnterRaceWar();
    EXPECT_TRUE(PopupShows("limit30!"));
    EXPECT_FALSE(Logic()->battleMode);
    Game()->CloseRaceWarPopup();
    Logic()->GetData()->nNowStage = 30;
    OpenMap();
    EXPECT_TRUE(Logic()->battleMode);
    EXPECT_TRUE(StageShows("race_war_guide!"));
    // The first war id ever received is only recorded.
    EXPECT_EQ(Logic()->GetData()->nWarId, 0);
    TapOn(ButtonIn(Stage(), "close!"));
    ExpectNormalPlay();
}

TEST_F(RaceWarTest, AKillIsReportedAndRaisesTheGod) {
    Admin({"war", "start"});
    OpenMap();
    EXPECT_EQ(Logic()->GetData()->nWarId, 1);
    EXPECT_GT(War().warTimeLeft, 0);
    const int level = Logic()->GetData()->nEGodLevel;
    KillGods(2);
    EXPECT_EQ(Logic()->GetData()->nE_A, 2);
    EXPECT_EQ(Logic()->GetData()->nEGodLevel, level + 2);
    EXPECT_EQ(Logic()->GetData()->nE, 1);  // the next battle costs a gem
    // The server counted the kills for the player's race, and the map shows it.
    EXPECT_TRUE(War().warMapShown);
    EXPECT_EQ(War().raceDestroyed[RACE_HUMAN - 1], 2);
    EXPECT_FALSE(CoolTimeManager::getInstance()->CheckCoolTimeDone("CT_E"));
}

TEST_F(RaceWarTest, KillsFasterThanOneASecondDoNotHoldTheBattlesClock) {
    Admin({"war", "start"});
    OpenMap();
    Player()->nAttack = 1e30;
    Player()->nHPMax = 1e30;
    TapOn(ButtonTagged(RACE_ELF, Stage()));
    // A kill every 0.6 s rebuilds the battle screen, and its timers, each time.
    for (double t = 0; t < 30.5; t += 0.6) {
        TapAt(197, 450);
        Advance(0.6);
    }
    EXPECT_FALSE(War().warBattleActive);
    EXPECT_GE(War().countdown, -1);
    EXPECT_LE(War().countdown, 0);
}

TEST_F(RaceWarTest, ABattleWithoutAKillSendsNoReport) {
    Admin({"war", "start"});
    OpenMap();
    Player()->nAttack = 0.001;
    TapOn(ButtonTagged(RACE_DEMON, Stage()));
    Advance(31);
    Settle();
    EXPECT_FALSE(Logged("INSERT_RACE")) << ::testing::PrintToString(log_);
    EXPECT_TRUE(War().warMapShown);
    EXPECT_FALSE(CoolTimeManager::getInstance()->CheckCoolTimeDone("CT_D"));
}

TEST_F(RaceWarTest, ANewWarOpensTheResultBoardAndItsRewardReachesTheInboxOnce) {
    Admin({"war", "start"});
    Logic()->GetData()->nWarId = 1;  // the player saw war 1 start
    OpenMap();
    KillGods(1);
    EXPECT_EQ(Logic()->GetData()->nInLastWarId, 1);
    TapOn(ButtonIn(Stage(), "close!"));
    ExpectNormalPlay();

    Admin({"war", "end"});
    Admin({"war", "start"});
    const std::size_t gifts = ShopManager::getInstance()->GetData()->arGiftRewardList.size();
    OpenMap();
    Settle();
    EXPECT_EQ(Logic()->GetData()->nWarId, 2);
    EXPECT_EQ(Logic()->GetData()->nE_A, 0);  // the gods and counts start again
    EXPECT_EQ(ShopManager::getInstance()->GetData()->arGiftRewardList.size(), gifts + 1);
    ASSERT_TRUE(Game()->Battle().board.Shown()) << Dump();
    EXPECT_NE(Game()->GetChildByTag(18), nullptr);
    // The board's OK leads to the inbox's gift tab; the map stays.
    TapOn(ButtonIn(TopPopup(), "ok!"));
    EXPECT_TRUE(Logged("ShowRewardList 3"));
    EXPECT_TRUE(War().warMapShown);
    // The reward of war 1 is paid once: asked again, the server refuses.
    ServerHelper::getInstance()->GetRewardFromRaceWar(1);
    Settle();
    EXPECT_EQ(ShopManager::getInstance()->GetData()->arGiftRewardList.size(), gifts + 1);
}

TEST_F(RaceWarTest, TheLastResultButtonOpensTheBoardWithoutTouchingTheMode) {
    Admin({"war", "start"});
    Admin({"war", "end"});
    Admin({"war", "start"});
    Logic()->GetData()->nWarId = 2;
    OpenMap();
    TapOn(ButtonIn(Stage(), "last_war!"));
    Settle();
    ASSERT_TRUE(Game()->Battle().board.Shown()) << Dump();
    TapOn(ButtonIn(TopPopup(), "ok!"));
    EXPECT_TRUE(Logic()->battleMode);
    EXPECT_FALSE(Logged("ShowRewardList"));
}

}  // namespace
