// A first launch on a clean device: every record stores its defaults at once, in the saved form
// that older game versions read and write.

#include <functional>

#include "RecordFixture.h"
#include "store/records/AdData.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/MoneyData.h"
#include "store/records/QuestData.h"
#include "store/records/ScoreData.h"
#include "store/records/ShopData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"
#include "store/records/TreasureData.h"

namespace {

// Builds the expected text for G_D in pieces, because its per-race and per-level members repeat.
// The result is compared as a whole string, so the order of the appended pieces is the order in
// which the members must be saved. Each piece but the last ends with a comma, so pieces can be
// moved or added only with that in mind.
std::string GameLogicDefaults() {
    std::string text =
        R"({"nNowStage":1,"nBestStage":1,"nStateStep":1,"nTotalStep":1,"nRecentRewardGemStep":1,)"
        R"("nStageMaxStepForGem":1,"arStageEnemyList":[],"nNowEnemyId":0,"nNowEnemyRace":2,)"
        R"("nNowEnemyLevel":1,"nNowEnemyName":"","nNowEnemyHPMax":200,"nNowEnemyHP":200,)"
        R"("nNowEnemyAttack":5,"nNowEnemyTimeGap":3,)"
        R"("nDoubleTime":0,"nDoubleCoolTime":60,"bEnableGameDouble":false,"bGameDouble":false,)"
        R"("nAutoTime":0,"nAutoCoolTime":60,"bEnableGameAuto":false,"bGameAuto":false,)"
        R"("nBuffTime":0,"nBuffCoolTime":60,"bEnableGameBuff":false,"bGameBuff":false,)"
        R"("bEnableDungeonHP":false,"nDungeonHpCoolTime":0,"nTouch":0,"Speed48":0,"Buff48":0,)"
        R"("nH":0,"nD":0,"nE":0,"nH_A":0,"nD_A":0,"nE_A":0,)";
    // Each pass adds nine members for one race letter, for example "nHGodLevel":1 up to
    // "nHReborn":0. All members of H come before those of D, and those before E.
    for (const char* race : {"H", "D", "E"}) {
        const std::string r = race;
        text += "\"n" + r + "GodLevel\":1,\"n" + r + "GodHPMax\":9960,\"n" + r +
                "GodHP\":9960,\"n" + r + "GodAttack\":249,\"n" + r + "GodTimeGap\":2,\"n" + r +
                "GodChrLevel\":1,\"n" + r + "GodGrade\":7,\"n" + r + "RaceId\":10,\"n" + r +
                "Reborn\":0,";
    }
    text += R"("nWarId":0,"nInLastWarId":0,"nPvPCnt":5,"nPvPCntF":5,"reward13":false,)"
            R"("reward19":false,"DungeonF":false,)";
    // The clear flags and the try counters need a loop each: Lv1D_Clear to Lv7D_Clear all come
    // before Lv1_Try. A single loop would interleave them and the text would no longer match.
    for (int i = 1; i <= 7; ++i) {
        text += "\"Lv" + std::to_string(i) + "D_Clear\":false,";
    }
    for (int i = 1; i <= 7; ++i) {
        text += "\"Lv" + std::to_string(i) + "_Try\":0,";
    }
    // The last piece closes the object and so has no trailing comma.
    text += R"("StageBalOk":true,"TIME_FLAG":0})";
    return text;
}

// One row of the table: a factory instead of a record, so that the loop gets a new, unloaded
// record of the right type through the common base, and the exact text expected under its key.
struct CleanCase {
    const char* key;
    std::function<std::unique_ptr<StoredRecord>()> make;
    std::string stored;
};

// Spacing, member order and number form all count in these texts: nAttack is expected as 1.500000,
// not 1.5. TIME_FLAG is 0 in each row because the defaults are stored by LoadData alone; after a
// SaveData it holds the clock's time instead, as ASecondLaunchLoadsWhatTheFirstStored checks. A
// record with a new or changed default needs its row changed here.
std::vector<CleanCase> CleanCases() {
    return {
        {"H_D", [] { return std::make_unique<GameHelperData>(); },
         R"({"nGameCount":0,"nDay":0,"nDayCount":0,"bReviewOK":false,"bSound":true,)"
         R"("bEffect":true,"bPush":false,"strUserId":"1","strTempUserId":"1","nTutorial":0,)"
         R"("bCouponPRGet":false,"bCheckClientCoupon":false,"nTip":0,"bGameClear":false,)"
         R"("bCoinTouch":false,"nNameDone":false,"nCateDone":false,"strUserName":"",)"
         R"("strSupportName":"","nChrType":1,"bIdFix":false,"bAFG":false,"language":"",)"
         R"("prev_lan":"","bRG":false,"bBG":false,"bGG":false,"bSR":false,"bBR":false,)"
         R"("bAF":false,"bFF":false,"bFT":false,"bB":false,"bBR1":true,"bDG":true,"bJR":false,)"
         R"("bGDPR_P":false,"bData_Ok":false,"TIME_FLAG":0})"},
        {"C_D", [] { return std::make_unique<CoolTimeData>(); },
         R"({"arCoolTimeList":[],"nLastPrevTime":1700000000,"nInGameTime":0,"nOutGameTime":0,)"
         R"("nPlayTime":0,"nOutGameTimeR":0,"TIME_FLAG":0})"},
        {"M_D", [] { return std::make_unique<MoneyData>(); },
         R"({"nCoin":0,"nCash":0,"TIME_FLAG":0})"},
        {"A_D", [] { return std::make_unique<AdData>(); },
         R"({"nAdcnt":0,"Ad_Show_Ok":true,"ShowOfferWall":true,"nBuffCnt":0,"TIME_FLAG":0})"},
        {"S_D", [] { return std::make_unique<ScoreData>(); },
         R"({"arScoreList":[],"TIME_FLAG":0})"},
        {"Q_D", [] { return std::make_unique<QuestData>(); },
         R"({"arQuestList":[],"TIME_FLAG":0})"},
        {"T_D", [] { return std::make_unique<StatData>(); },
         R"({"nImgId":0,"nClass":0,"nStep":0,"nGrade":1,"nHPMax":120,"nHPNow":120,"nLevel":1,)"
         R"("nNeedExp":10,"nExp":0,"nAcExp":0,"nSilver":0,"nGold":300,"nGem":300,"nTempGold":0,)"
         R"("nChrLevel":1,"nAttack":1.500000,"nNextAttack":13.650000,"nDefence":1,"nAvoid":1,)"
         R"("nReborn":0,"TIME_FLAG":0})"},
        {"R_D", [] { return std::make_unique<TreasureData>(); },
         R"({"arTreasureList":[],"arTreasureBuyList":[],"nFreeCnt":0,"TIME_FLAG":0})"},
        {"I_D", [] { return std::make_unique<SkillData>(); },
         R"({"arFriendList":[],"bFirstFriend":false,"bPatch":false,"nFrGenId":0,"TIME_FLAG":0})"},
        {"SH_D", [] { return std::make_unique<ShopData>(); },
         R"({"bRewardStart":true,"nNowVRID":1,"arVideoRewardList":[],"arNotGameRewardList":[],)"
         R"("NotGameRewardId":1,"arGiftRewardList":[],"GiftRewardId":1,"bP1":false,"bP2":false,)"
         R"("bP3":false,"nP3":0,"arShopMail":[],"TIME_FLAG":0})"},
        {"G_D", [] { return std::make_unique<GameLogicData>(); }, GameLogicDefaults()},
    };
}

using CleanInstall = RecordTest;

TEST_F(CleanInstall, EveryRecordStoresItsDefaultsAtOnce) {
    for (const CleanCase& c : CleanCases()) {
        auto record = c.make();
        EXPECT_EQ(record->GetKey(), c.key);
        EXPECT_FALSE(record->IsLoaded());
        // No SaveData follows: loading from an empty store is itself what has to write the
        // defaults.
        record->LoadData();
        EXPECT_TRUE(record->IsLoaded());
        store.Reopen();  // flushed to disk, not only set in memory
        EXPECT_EQ(Stored(c.key), c.stored) << c.key;
        // The dictionary held in memory must print the same text as the store, or the next save
        // would start from something else than what was written.
        EXPECT_EQ(record->DataToString(), c.stored) << c.key;
    }
}

// The 88 entries add up from the pieces of GameLogicDefaults: 38 in the opening text, 3 x 9 for
// the races, 7 more up to DungeonF, 2 x 7 for the levels, then StageBalOk and TIME_FLAG.
TEST_F(CleanInstall, GameLogicHoldsEightySevenMembersAndTheTimeFlag) {
    GameLogicData record;
    record.LoadData();
    auto stored = StoredDic("G_D");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 88u);
    // An absent number reads as -1, so 0 also proves that the member is there.
    EXPECT_EQ(GetIntFromDictionary("TIME_FLAG", stored.get()), 0);
    auto enemies = GetArrayFromDictionary("arStageEnemyList", stored.get());
    ASSERT_TRUE(enemies);
    EXPECT_TRUE(enemies->empty());
    EXPECT_EQ(record.nNowEnemyRace, 2);
    EXPECT_EQ(record.nHGodHPMax, 9960);
    EXPECT_TRUE(record.StageBalOk);
}

TEST_F(CleanInstall, BuiltInListsAreMergedInMemoryAndStoredByTheNextSave) {
    TreasureData treasures;
    QuestData quests;
    ScoreData scores;
    CoolTimeData coolTimes;
    ShopData shop;
    // LoadData is called through the base pointer, while the typed variables stay at hand for
    // looking into their lists afterwards.
    for (StoredRecord* record :
         std::initializer_list<StoredRecord*>{&treasures, &quests, &scores, &coolTimes, &shop}) {
        record->LoadData();
    }
    EXPECT_EQ(treasures.arTreasureList.size(), 17u);
    EXPECT_EQ(quests.arQuestList.size(), 39u);
    // ASSERT rather than EXPECT, because the next line indexes the list and must not run when it
    // is empty.
    ASSERT_EQ(scores.arScoreList.size(), 1u);
    EXPECT_EQ(scores.arScoreList[0]->Score_Id, "BasicScore");
    ASSERT_EQ(coolTimes.arCoolTimeList.size(), 6u);
    for (const auto& item : coolTimes.arCoolTimeList) {
        EXPECT_TRUE(item->bCoolTimeDone) << item->CoolTime_id;
        EXPECT_EQ(item->nLastPrevCoolTime, kNow);
    }
    // The eight rows are in memory only: the text stored for SH_D at this point still has an empty
    // arVideoRewardList, as its row in CleanCases shows.
    EXPECT_EQ(shop.arVideoRewardList.size(), 8u);

    // Stored lists stay empty until the first save.
    EXPECT_TRUE(GetArrayFromDictionary("arTreasureList", StoredDic("R_D").get())->empty());
    // The save carries the merged rows to the store, so the same key that just gave an empty list
    // now gives 17.
    treasures.SaveData();
    quests.SaveData();
    EXPECT_EQ(GetArrayFromDictionary("arTreasureList", StoredDic("R_D").get())->size(), 17u);
    EXPECT_EQ(GetArrayFromDictionary("arQuestList", StoredDic("Q_D").get())->size(), 39u);
}

TEST_F(CleanInstall, ASecondLaunchLoadsWhatTheFirstStored) {
    {
        // The inner scope destroys the first record before the second is made, so the values can
        // reach it only through the store. Both differ from the defaults (nGold 300, nLevel 1), so
        // a record that fell back to its defaults would fail.
        StatData first;
        first.LoadData();
        first.nGold = 12345;
        first.nLevel = 8;
        first.SaveData();
    }
    auto second = Reload<StatData>();
    EXPECT_EQ(second->nGold, 12345);
    EXPECT_EQ(second->nLevel, 8);
    EXPECT_EQ(GetIntFromDictionary("TIME_FLAG", second->GetDic()), kNow);
}

}  // namespace
