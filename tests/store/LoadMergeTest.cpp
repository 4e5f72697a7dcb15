// Built-in lists merged into the loaded ones, and the repairs of older saves.

#include "RecordFixture.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameLogicData.h"
#include "store/records/QuestData.h"
#include "store/records/ScoreData.h"
#include "store/records/ShopData.h"
#include "store/records/SkillData.h"
#include "store/records/TreasureData.h"

namespace {

using LoadMerge = RecordTest;

TEST_F(LoadMerge, TreasuresTakeTheBuiltInDefinitionAndKeepTheirProgress) {
    // One saved treasure, id 20, is unknown to the built-in table, and the other, id 3, is known
    // but saved with outdated definition fields. Between them they show which side wins for each
    // field.
    Put("R_D",
        R"({"arTreasureList":[)"
        R"({"nTreasure_id":20,"nMaxLevel":5,"nNowLevel":2,"nPrice":1,"strPrice_type":3,"strTreasure_type":"OLD","nVal":1,"nPlusVal":1},)"
        R"({"nTreasure_id":3,"nMaxLevel":5,"nNowLevel":7,"nPrice":750,"strPrice_type":3,"strTreasure_type":"X","nVal":9,"nPlusVal":4}],)"
        R"("arTreasureBuyList":[{"nTreasure_id":3,"bPickDone":true},{"nTreasure_id":9,"bPickDone":false}],)"
        R"("nFreeCnt":2,"TIME_FLAG":5})");
    TreasureData record;
    record.LoadData();
    // Two saved items plus the 16 built-in ones whose ids are missing: 17 built-ins less id 3,
    // which is already there.
    ASSERT_EQ(record.arTreasureList.size(), 18u);
    // Loaded items keep their place; missing built-ins are appended in id order.
    EXPECT_EQ(record.arTreasureList[0]->nTreasure_id, 20);
    // With no built-in entry to take a definition from, id 20 stays as it was saved instead of
    // being removed.
    EXPECT_EQ(record.arTreasureList[0]->strTreasure_type, "OLD");
    const TreasureItem& three = *record.arTreasureList[1];
    EXPECT_EQ(three.nTreasure_id, 3);
    // Maximum level, price type and treasure type come from the table: 5 becomes 100, 3 becomes 2
    // and "X" becomes "FR_TA_ATK". Level, price and the two values belong to the player's progress
    // and keep their saved numbers, even though the table has its own.
    EXPECT_EQ(three.nMaxLevel, 100);
    EXPECT_EQ(three.strPrice_type, 2);
    EXPECT_EQ(three.strTreasure_type, "FR_TA_ATK");
    EXPECT_EQ(three.nNowLevel, 7);
    EXPECT_EQ(three.nPrice, 750);
    EXPECT_EQ(three.nVal, 9);
    EXPECT_EQ(three.nPlusVal, 4);
    EXPECT_EQ(record.arTreasureList[2]->nTreasure_id, 1);
    // The appended ids are 1, 2 and then 4 to 17, which fill the places from 2 to 17.
    EXPECT_EQ(record.arTreasureList[17]->nTreasure_id, 17);
    EXPECT_EQ(record.nFreeCnt, 2);

    record.SaveData();
    auto again = Reload<TreasureData>();
    // The buy list has no built-in entries merged into it, so it comes back with the two saved
    // ones in their saved order.
    ASSERT_EQ(again->arTreasureBuyList.size(), 2u);
    EXPECT_EQ(again->arTreasureBuyList[0]->nTreasure_id, 3);
    EXPECT_TRUE(again->arTreasureBuyList[0]->bPickDone);
    EXPECT_EQ(again->arTreasureBuyList[1]->nTreasure_id, 9);
    EXPECT_FALSE(again->arTreasureBuyList[1]->bPickDone);
    // A second load finds all built-in ids present and appends nothing, so the list does not grow
    // with each launch.
    EXPECT_EQ(again->arTreasureList.size(), 18u);
}

TEST_F(LoadMerge, BuiltInTreasureTable) {
    auto list = TreasureData::MakeTreasureList();
    ASSERT_EQ(list.size(), 17u);
    EXPECT_EQ(list[6]->strTreasure_type, "MY_AVOID");
    // This is the float 0.1f widened to double, which is not equal to the double 0.1. The
    // comparisons are exact, so tidying the table's constants to 0.1 or 0.2 would fail here; the
    // entry at index 4 is the opposite case.
    EXPECT_EQ(list[6]->nVal, 0.10000000149011612);
    EXPECT_EQ(list[8]->nPlusVal, 0.20000000298023224);
    EXPECT_EQ(list[4]->nVal, 0.1);  // MY_CRITICAL is exact
    EXPECT_EQ(list[16]->strTreasure_type, "ATK_BUFF_TIME");
    for (const auto& item : list) {
        EXPECT_EQ(item->nMaxLevel, 100);
        EXPECT_EQ(item->nNowLevel, 1);
        EXPECT_EQ(item->nPrice, 50);
        EXPECT_EQ(item->strPrice_type, 2);
        // In the fresh table an item's starting value equals its gain per step, whichever
        // precision the pair was written with.
        EXPECT_EQ(item->nVal, item->nPlusVal);
    }
}

TEST_F(LoadMerge, QuestsTakeTheBuiltInGoalAndKeepTheirFlags) {
    Put("Q_D",
        R"({"arQuestList":[{"nQuest_id":5,"nType":3,"nGoal":1,"nRewardType":3,"nReward":1,"bEnable":true,"bDone":true}],"TIME_FLAG":5})");
    QuestData record;
    record.LoadData();
    // The saved quest is one of the 39 built-in ones, so 38 are appended after it.
    ASSERT_EQ(record.arQuestList.size(), 39u);
    const QuestItem& five = *record.arQuestList[0];
    EXPECT_EQ(five.nQuest_id, 5);
    // The four definition fields are all saved with outdated values and must all be replaced: type
    // 3 by 1, goal 1 by 5000, reward type 3 by 2 and reward 1 by 800. The two flags below are the
    // player's state and stay true.
    EXPECT_EQ(five.nType, 1);
    EXPECT_EQ(five.nGoal, 5000);
    EXPECT_EQ(five.nRewardType, 2);
    EXPECT_EQ(five.nReward, 800);
    EXPECT_TRUE(five.bEnable);
    EXPECT_TRUE(five.bDone);
    EXPECT_EQ(record.arQuestList[1]->nQuest_id, 1);
}

TEST_F(LoadMerge, BuiltInQuestTable) {
    auto list = QuestData::MakeQuestList();
    ASSERT_EQ(list.size(), 39u);
    struct Row {
        int id, type, goal, rewardType, reward;
    };
    // A sample of the table, chosen to include both sides of each change of type: ids 11 and 12,
    // and ids 25 and 26, as well as the first and last quest.
    const Row rows[] = {{1, 1, 100, 2, 100},  {2, 1, 500, 2, 200},    {11, 1, 50000, 2, 10000},
                        {12, 2, 10, 3, 10},   {25, 2, 1000, 3, 1000}, {26, 3, 10, 2, 10},
                        {33, 3, 400, 2, 400}, {39, 3, 1000, 2, 1000}};
    for (const Row& row : rows) {
        // Ids start at 1 and follow the list order, so quest 12 is found at index 11.
        const QuestItem& quest = *list[row.id - 1];
        EXPECT_EQ(quest.nQuest_id, row.id);
        EXPECT_EQ(quest.nType, row.type) << row.id;
        EXPECT_EQ(quest.nGoal, row.goal) << row.id;
        EXPECT_EQ(quest.nRewardType, row.rewardType) << row.id;
        EXPECT_EQ(quest.nReward, row.reward) << row.id;
        EXPECT_FALSE(quest.bEnable || quest.bDone);
    }
}

TEST_F(LoadMerge, ScoresAreAppendedOnlyWhenTheirIdIsMissing) {
    Put("S_D",
        R"({"arScoreList":[{"Score_Id":"BasicScore","Now_Score":4,"Prev_Score":3,"Best_Score":9}],"TIME_FLAG":5})");
    ScoreData record;
    record.LoadData();
    // The built-in id is already present, so nothing is added and the saved best score of 9 stays.
    ASSERT_EQ(record.arScoreList.size(), 1u);
    EXPECT_EQ(record.arScoreList[0]->Best_Score, 9);

    Put("S_D", R"({"arScoreList":[{"Score_Id":"basicscore"}],"TIME_FLAG":5})");
    ScoreData other;
    other.LoadData();
    ASSERT_EQ(other.arScoreList.size(), 2u);  // exact text: a different case is another id
    EXPECT_EQ(other.arScoreList[1]->Score_Id, "BasicScore");
}

TEST_F(LoadMerge, CoolTimesKeepLoadedItemsAndGainMissingOnes) {
    Put("C_D",
        R"({"arCoolTimeList":[{"CoolTime_id":"CT_D","bEnableCoolTime":true,"nCoolTime":60,"nNowCoolTimeSec":25,)"
        R"("nLastPrevCoolTime":1600000000,"nLastPrevCoolTimeSec":20,"bAdjustCoolTime":true,"nAdjustDelayCoolTime":3,"bCoolTimeDone":false}],)"
        R"("nLastPrevTime":1600000000,"nInGameTime":1,"nOutGameTime":2,"nPlayTime":3,"nOutGameTimeR":4,"TIME_FLAG":5})");
    CoolTimeData record;
    record.LoadData();
    // One of the six built-in timers is in the save; the other five are appended behind it.
    ASSERT_EQ(record.arCoolTimeList.size(), 6u);
    const CoolTimeItem& loaded = *record.arCoolTimeList[0];
    EXPECT_EQ(loaded.CoolTime_id, "CT_D");
    EXPECT_EQ(loaded.nNowCoolTimeSec, 25);
    // Loading leaves the saved stamp alone. The stamp is renewed when the list is written, so the
    // time that passed since the save can still be worked out from it after a load.
    EXPECT_EQ(loaded.nLastPrevCoolTime, 1600000000);
    EXPECT_TRUE(loaded.bAdjustCoolTime);
    EXPECT_FALSE(loaded.bCoolTimeDone);
    std::vector<std::string> ids;
    for (const auto& item : record.arCoolTimeList) {
        ids.push_back(item->CoolTime_id);
    }
    // The saved CT_D comes first and the missing ids follow in built-in order. Code that expects a
    // timer at a fixed index would pick the wrong one after such a load, so look timers up by id.
    EXPECT_EQ(ids, (std::vector<std::string>{"CT_D", "FreeGem", "FreeCoin", "CoolTimeFriend",
                                             "CT_H", "CT_E"}));
    EXPECT_EQ(record.arCoolTimeList[3]->nCoolTime, 21600);
    EXPECT_EQ(record.nLastPrevTime, 1600000000);
    EXPECT_EQ(record.nOutGameTimeR, 4);
}

TEST_F(LoadMerge, LadderStepsTakeTheBuiltInRewardAndKeepTheirTime) {
    // Step 4 is saved with an outdated time, reward type and amount; these are replaced by 60,
    // "gold" and 50, while the 40 already counted is kept.
    Put("SH_D",
        R"({"arVideoRewardList":[{"nVReward_id":4,"nNeedTime":1,"nPastTime":40,"strReward_type":"gem","nVal":1}],"TIME_FLAG":5})");
    ShopData record;
    record.LoadData();
    ASSERT_EQ(record.arVideoRewardList.size(), 8u);
    const VideoRewardItem& four = *record.arVideoRewardList[0];
    EXPECT_EQ(four.nVReward_id, 4);
    EXPECT_EQ(four.nNeedTime, 60);
    EXPECT_EQ(four.strReward_type, "gold");
    EXPECT_EQ(four.nVal, 50);
    EXPECT_EQ(four.nPastTime, 40);
    // The appended first step starts with ten seconds counted.
    EXPECT_EQ(record.arVideoRewardList[1]->nVReward_id, 1);
    EXPECT_EQ(record.arVideoRewardList[1]->nPastTime, 10);
    EXPECT_EQ(record.arVideoRewardList[2]->nPastTime, 0);
    // Neither reward list is in the save, and neither is filled from built-in entries.
    EXPECT_TRUE(record.arNotGameRewardList.empty());
    EXPECT_TRUE(record.arGiftRewardList.empty());
}

TEST_F(LoadMerge, CompanionListMissingFromTheSaveStartsEmpty) {
    Put("I_D", R"({"bFirstFriend":true,"nFrGenId":12,"TIME_FLAG":5})");
    SkillData record;
    record.LoadData();
    EXPECT_TRUE(record.arFriendList.empty());
    EXPECT_TRUE(record.bFirstFriend);
    EXPECT_EQ(record.nFrGenId, 12);
    record.SaveData();
    // The empty list is written out as [] rather than left out, so the next save holds the member
    // that this one lacked.
    EXPECT_NE(Stored("I_D").find(R"("arFriendList":[])"), std::string::npos);
}

// One saved text together with the flag and the counter expected after loading it.
struct ShopRepairCase {
    const char* stored;
    bool bP3;
    int nP3;
};

TEST_F(LoadMerge, ShopRepairsThePackageCounterOfOlderSaves) {
    // A set flag stands for one package: it is cleared, and the counter is raised to 1 if it was
    // lower. So true with 0 gives 1, while true with 2 stays at 2. A negative counter becomes 0,
    // and a boolean stored under the counter's name counts as 1 or 0.
    const ShopRepairCase cases[] = {
        {R"({"bP3":true,"nP3":0,"TIME_FLAG":5})", false, 1},
        {R"({"bP3":true,"TIME_FLAG":5})", false, 1},
        {R"({"bP3":false,"nP3":-3,"TIME_FLAG":5})", false, 0},
        {R"({"nP3":true,"TIME_FLAG":5})", false, 1},  // a flag stored under the counter
        {R"({"nP3":false,"TIME_FLAG":5})", false, 0},
        {R"({"bP3":false,"nP3":3,"TIME_FLAG":5})", false, 3},
        {R"({"bP3":true,"nP3":2,"TIME_FLAG":5})", false, 2},  // a count is never lowered
    };
    for (const ShopRepairCase& c : cases) {
        Put("SH_D", c.stored);
        // A new record for each case, so no flag or counter is carried over from the one before.
        ShopData record;
        record.LoadData();
        EXPECT_EQ(record.bP3, c.bP3) << c.stored;
        EXPECT_EQ(record.nP3, c.nP3) << c.stored;
    }
    // The repaired form must be stable: a counter saved without the flag is written as a number
    // and loads again as 3.
    Put("SH_D", R"({"nP3":3,"TIME_FLAG":5})");
    ShopData saved;
    saved.LoadData();
    saved.SaveData();
    EXPECT_NE(Stored("SH_D").find(R"("nP3":3)"), std::string::npos);
    EXPECT_EQ(Reload<ShopData>()->nP3, 3);
}

TEST_F(LoadMerge, GameLogicRepairsAllowancesAndTheDungeonBoostOfOlderSaves) {
    // A negative allowance is replaced by 10. The two dungeon members are missing from this save
    // and come out as 0 and enabled.
    Put("G_D", R"({"nPvPCntF":-5,"TIME_FLAG":5})");
    GameLogicData old;
    old.LoadData();
    EXPECT_EQ(old.nPvPCntF, 10);
    EXPECT_EQ(old.nDungeonHpCoolTime, 0);
    EXPECT_TRUE(old.bEnableDungeonHP);

    // Zero is a valid allowance and must not be refilled to 10, and a dungeon boost that is
    // present keeps its 30 and its disabled flag.
    Put("G_D", R"({"nPvPCntF":0,"nDungeonHpCoolTime":30,"bEnableDungeonHP":false,"TIME_FLAG":5})");
    GameLogicData current;
    current.LoadData();
    EXPECT_EQ(current.nPvPCntF, 0);
    EXPECT_EQ(current.nDungeonHpCoolTime, 30);
    EXPECT_FALSE(current.bEnableDungeonHP);
    current.RepairOlderSave();  // idempotent
    EXPECT_EQ(current.nDungeonHpCoolTime, 30);
}

}  // namespace
