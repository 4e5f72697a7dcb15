// The play scene as the companion and boost rules reach it through its port: the battle deck
// striking on its own timers, the auto and speed boosts switching the scene's timers, a restart.

#include "PlaySceneFixture.h"

namespace {

using GameCompanions = PlaySceneTest;

// An owned human companion in the battle deck with the given base attack.
void AddDeckCompanion(double id, double attack) {
    // The tests add companions before Start, so the scene finds them in the SkillManager's list
    // when it builds its battle deck.
    auto item = std::make_shared<FriendItem>();
    item->nItemId = id;
    item->nRaceType = RACE_HUMAN;
    item->nRaceId = 0;
    item->nChrLevel = 1;
    item->nGrade = 1;
    item->nAttack = attack;
    item->bBuy = true;
    item->bAttackMode = true;
    // The countdown before each strike; with the 0.25 s of motion after it, the first blow falls
    // at 2.25 s of scene time.
    item->nCooltime = 2.0;
    SkillManager::getInstance()->GetData()->arFriendList.push_back(item);
}

// Start has already used up about 0.2 s of scene time, so the two Advance calls stop just before
// and just after 2.25 s. Within that window the player's own attack lands once, which leaves 10 -
// 1.65 = 8.35 before the companion's 5.5.
TEST_F(GameCompanions, ADeckCompanionStrikesEveryTwoAndAHalfSeconds) {
    AddDeckCompanion(7, 5);
    Start();
    engine::Node* deck = Game()->GetChildByTag(::Game::kTagFriendDeck);
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(SpritesOf("Battle_Freind_Deck.png").size(), 1u);
    EXPECT_EQ(SpritesOf("Lock.png").size(), 2u);  // two empty slots

    // The countdown empties over 2 s, the strike lands 0.25 s into its motion: at 2.25 s. The
    // player's own standard attack came at 1.25 s.
    Advance(2.0);
    EXPECT_DOUBLE_EQ(EnemyHP(), 10 - 1.65);
    Advance(0.1);
    EXPECT_DOUBLE_EQ(EnemyHP(), 10 - 1.65 - 5.5);  // 5 x 1.1 against the elf
    EXPECT_EQ(Played("Atk1_1.mp3"), 1);
    // Its number floats in the companions' colour.
    const auto numbers = engine::FindInTree(*Game(), [](engine::Node& n) {
        auto* label = dynamic_cast<engine::Label*>(&n);
        return label != nullptr && label->TextColor() == engine::Color3{170, 230, 255};
    });
    EXPECT_EQ(numbers.size(), 1u);
}

TEST_F(GameCompanions, TheDeckLeavesWithTheLastEnemyOfAWaveAndReturnsWithTheNext) {
    AddDeckCompanion(7, 5);
    Player()->nAttack = 100;
    Start();
    TapAt(200, 400);
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagFriendDeck), nullptr);
    Advance(0.55 + 1.6);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagFriendDeck), nullptr);
}

TEST_F(GameCompanions, ACompanionsKillingBlowSendsTheDeckAwayFromWithinItsOwnStrike) {
    AddDeckCompanion(7, 100);
    Start();
    Advance(2.1);
    EXPECT_EQ(EnemyHP(), 0);
    EXPECT_TRUE(Game()->IsBusy());
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagFriendDeck), nullptr);
    Advance(0.55 + 1.6);
    EXPECT_EQ(Stage()->nStateStep, 2);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagFriendDeck), nullptr);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagEnemy + 1), nullptr);
}

TEST_F(GameCompanions, AGodCompanionsRebirthIsConfirmedOnThePlayScenesPopup) {
    for (double id : {3, 4}) {
        AddDeckCompanion(id, 5);
        // The item just appended. The list shares ownership of it, so the reference stays good
        // when the list grows.
        FriendItem& god = *SkillManager::getInstance()->GetData()->arFriendList.back();
        god.nRaceId = 10;
        god.nGrade = 7;
        god.nChrLevel = 10;
        god.nStep = 10;
    }
    Start();
    SkillManager::getInstance()->FriendLevelUp(3);
    ASSERT_TRUE(PopupShows("restart_q!")) << Dump();
    EXPECT_TRUE(PopupShows("restart_m!\nrestart_m2!"));
    EXPECT_TRUE(PopupShows("100"));  // the companion's rebirth price
    EXPECT_TRUE(engine::Director::getInstance()->IsPaused());
    // The popup's buttons have to answer although the director is paused.
    TapOn(ButtonIn(TopPopup(), "restart!"));
    const FriendItem* reborn = SkillManager::getInstance()->GetFriendItem(3);
    ASSERT_NE(reborn, nullptr);
    EXPECT_EQ(reborn->nRaceId, 0);
    EXPECT_EQ(reborn->nReborn, 1);
    // 300 gems less the price of 100.
    EXPECT_EQ(Player()->nGem, 200);
    EXPECT_FALSE(Helper()->bPopupOpen);
}

TEST_F(GameCompanions, TheAutoBoostRunsTheSceneAutoAttackAndItsEndStopsIt) {
    Start();
    // Without the boost the scene schedules no auto attack, so the timer seen below comes from
    // StartGameAuto.
    EXPECT_FALSE(Game()->IsScheduled("AutoTouch"));
    Logic()->StartGameAuto();
    EXPECT_TRUE(Game()->IsScheduled("AutoTouch"));
    // The auto attack's first tick comes at 0.2 s and its second at 0.4 s, so exactly one falls in
    // here.
    Advance(0.25);
    EXPECT_EQ(Game()->AutoAttackTicks(), 1);
    EXPECT_LT(EnemyHP(), 10);
    Ports::Play().Get().StopAutoTouch();
    EXPECT_FALSE(Game()->IsScheduled("AutoTouch"));
}

TEST_F(GameCompanions, UnderTheHeartbeatTheAutoBoostBuysSilverLevelUpsAndRunsOut) {
    Start();
    Logic()->StartGameAuto();
    // Exactly the price of the first level up; the next one costs 200, so the level stops at 2.
    Player()->nSilver = 100;
    Advance(1.0);
    EXPECT_EQ(Player()->nChrLevel, 2);
    EXPECT_EQ(Player()->nSilver, 0);
    // 300 s of play later the boost has ended and the scene's auto attack with it.
    Advance(300);
    EXPECT_FALSE(Stage()->bGameAuto);
    EXPECT_FALSE(Game()->IsScheduled("AutoTouch"));
}

TEST_F(GameCompanions, TheSpeedBoostHalvesTheWalkToTheNextWave) {
    Stage()->bGameDouble = true;
    Player()->nAttack = 100;
    Start();
    TapAt(200, 400);
    // Fade-out 0.25 s, walk 0.75 s.
    Advance(0.26);
    // 0.26 s is past the halved fade-out. The walk then ends at 1.0 s: nothing stands there yet at
    // 0.96 s, and the enemy does at 1.06 s.
    EXPECT_EQ(Stage()->nStateStep, 2);
    Advance(0.7);
    EXPECT_EQ(Game()->GetChildByTag(::Game::kTagEnemy), nullptr);
    Advance(0.1);
    EXPECT_NE(Game()->GetChildByTag(::Game::kTagEnemy), nullptr);
}

TEST_F(GameCompanions, ARestartThroughThePortOpensANewPlaySceneAtTheEndOfTheTick) {
    Start();
    ::Game* before = Game();
    Ports::Play().Get().Restart();
    Advance(kTick);
    ASSERT_NE(Game(), nullptr);
    EXPECT_NE(Game(), before);
    EXPECT_EQ(Settings()->nGameCount, 2);
    // A scene that goes takes its port with it, so the old one's leaving must not remove what the
    // new one installed.
    EXPECT_TRUE(Ports::Play().IsInstalled());
}

TEST_F(GameCompanions, TheBalanceGiftOfAnOlderSaveIsGivenOnceAboveStageOne) {
    Settings()->bBR1 = false;
    Stage()->nNowStage = 50;
    Start();
    ShopData* inbox = ShopManager::getInstance()->GetData();
    ASSERT_EQ(inbox->arGiftRewardList.size(), 1u);
    EXPECT_EQ(inbox->arGiftRewardList.front()->nReward, 343);
    EXPECT_TRUE(Settings()->bBR1);
    // The second entry finds bBR1 set by the first, so the inbox still holds one gift.
    engine::Director::getInstance()->End();
    Start();
    EXPECT_EQ(inbox->arGiftRewardList.size(), 1u);
}

TEST_F(GameCompanions, CompanionRecordsOfOlderSavesAreRepairedOnEntry) {
    SkillData* record = SkillManager::getInstance()->GetData();
    record->bPatch = false;
    AddDeckCompanion(1, 5);
    record->arFriendList.back()->nReborn = 4;
    record->arFriendList.back()->nStep = 24;
    AddDeckCompanion(2, 5);
    record->arFriendList.back()->nReborn = -1;
    record->arFriendList.back()->nStep = 11;
    Start();
    EXPECT_TRUE(record->bPatch);
    // Both results fit a rebirth for every eleven steps, whatever count was stored: step 24 gives
    // 2 in place of 4, and step 11 gives 1 in place of -1.
    EXPECT_EQ(record->arFriendList[0]->nReborn, 2);
    EXPECT_EQ(record->arFriendList[1]->nReborn, 1);
}

}  // namespace
