// Item lists to item dictionaries and back: member names, saved order, round trips.

#include "RecordFixture.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameLogicData.h"
#include "store/records/QuestData.h"
#include "store/records/ScoreData.h"
#include "store/records/ShopData.h"
#include "store/records/SkillData.h"
#include "store/records/TreasureData.h"

namespace {

using ListConversion = RecordTest;

// Gives the compact text of an array, so lists can be compared by content and member order in a
// single string comparison.
std::string Text(const std::shared_ptr<ValueArray>& array) {
    return JsonConverter::getInstance()->strFrom(array.get());
}

// Converting the stored text back and writing it again gives the same text: every member is read
// into the item and written out unchanged.
template <class Item>
void ExpectRoundTrip(const std::string& text,
                     std::shared_ptr<ValueArray> (*write)(const ItemList<Item>&),
                     ItemList<Item> (*read)(const ValueArray*)) {
    // The local pointer keeps the parsed array alive while the reader works on the raw pointer
    // taken from it.
    auto parsed = JsonConverter::getInstance()->arrayFrom(text);
    ASSERT_TRUE(parsed) << text;
    ItemList<Item> items = read(parsed.get());
    EXPECT_EQ(items.size(), parsed->size());
    // Comparing text makes the check strict: a dropped member, a changed order or a rounded number
    // would each show. It also means the input must be written just as the printer writes it, for
    // example 0.500000 and not 0.5.
    EXPECT_EQ(Text(write(items)), text);
}

TEST_F(ListConversion, EveryItemKindRoundTripsInItsSavedOrder) {
    // An id of 3000000000 does not fit in 32 bits, so reading it as an int would change the text.
    // The two items carry opposite flags, so a flag that was ignored or swapped with the other
    // would show in at least one of them. Prices and cool times appear once as fractions and once
    // as whole numbers, since the two print differently.
    ExpectRoundTrip<FriendItem>(
        R"([{"nItemId":3000000000,"nRaceId":4,"nRaceType":3,"nChrLevel":9,"nGrade":6,"nStep":12,"nReborn":1,)"
        R"("nName":"Ari \"the\" bold","nAttack":1.500000e+70,"bBuy":true,"bAttackMode":false,"nPriceType":3,"nPrice":0.500000,"nCooltime":2.250000},)"
        R"({"nItemId":2,"nRaceId":0,"nRaceType":1,"nChrLevel":1,"nGrade":1,"nStep":0,"nReborn":0,)"
        R"("nName":"","nAttack":0,"bBuy":false,"bAttackMode":true,"nPriceType":1,"nPrice":100,"nCooltime":3}])",
        &SkillData::ArrayToDicForFriendItem, &SkillData::DicToArrayForFriendItem);
    ExpectRoundTrip<TreasureItem>(
        R"([{"nTreasure_id":7,"nMaxLevel":100,"nNowLevel":3,"nPrice":250,"strPrice_type":2,"strTreasure_type":"MY_AVOID","nVal":0.300000,"nPlusVal":0.100000}])",
        &TreasureData::ArrayToDicForTreasureItem, &TreasureData::DicToArrayForTreasureItem);
    ExpectRoundTrip<TreasureBuyItem>(
        R"([{"nTreasure_id":7,"bPickDone":true},{"nTreasure_id":1,"bPickDone":false}])",
        &TreasureData::ArrayToDicForTreasureBuyItem, &TreasureData::DicToArrayForTreasureBuyItem);
    ExpectRoundTrip<QuestItem>(
        R"([{"nQuest_id":12,"nType":2,"nGoal":10,"nRewardType":3,"nReward":10,"bEnable":true,"bDone":false}])",
        &QuestData::ArrayToDicForQuestItem, &QuestData::DicToArrayForQuestItem);
    ExpectRoundTrip<ScoreItem>(
        R"([{"Score_Id":"BasicScore","Now_Score":1,"Prev_Score":2.500000,"Best_Score":1.000000e+61}])",
        &ScoreData::ArrayToDicForScoreItem, &ScoreData::DicToArrayForScoreItem);
    ExpectRoundTrip<VideoRewardItem>(
        R"([{"nVReward_id":2,"nNeedTime":20,"nPastTime":7,"strReward_type":"gold","nVal":30}])",
        &ShopData::ArrayToDicForVideoRewardItem, &ShopData::DicToArrayForVideoRewardItem);
    // The reward is a whole number far beyond 32 bits, and it must come back in plain digits, not
    // in exponent form.
    ExpectRoundTrip<GameRewardItem>(
        R"([{"nID":4,"nType":3,"nRewardType":3,"nReward":1250000000000,"msg":"Coupon","bDone":false}])",
        &ShopData::ArrayToDicForRewardItem, &ShopData::DicToArrayForRewardItem);
    ExpectRoundTrip<StageEnemyItem>(
        R"([{"nRaceId":5,"nRaceType":2,"nLevel":33,"nName":"Gob","nHPMax":1000000000000000,"nHP":12.500000,"nAttack":7,"nAtkTimeGap":1}])",
        &GameLogicData::ArrayToDicForStageEnemyItem, &GameLogicData::DicToArrayForStageEnemyItem);
}

TEST_F(ListConversion, NullAndOddListsConvertWithoutLosingOrder) {
    // A null array is accepted and gives an empty list, so a caller can pass on the result of a
    // failed lookup without testing it first.
    EXPECT_TRUE(SkillData::DicToArrayForFriendItem(nullptr).empty());
    EXPECT_EQ(Text(SkillData::ArrayToDicForFriendItem({})), "[]");
    // Of the five elements, the number, the text and the null are skipped because they are not
    // dictionaries. The two quests around them keep their relative order, 2 before 1.
    auto parsed = JsonConverter::getInstance()->arrayFrom(
        R"([{"nQuest_id":2},5,"text",null,{"nQuest_id":1}])");
    auto quests = QuestData::DicToArrayForQuestItem(parsed.get());
    ASSERT_EQ(quests.size(), 2u);
    EXPECT_EQ(quests[0]->nQuest_id, 2);
    EXPECT_EQ(quests[0]->nGoal, -1);  // missing member: the absent value
    EXPECT_EQ(quests[1]->nQuest_id, 1);
}

TEST_F(ListConversion, CoolTimesAreStampedWhenWritten) {
    ItemList<CoolTimeItem> list = CoolTimeData::MakeCoolTimeList();
    list[0]->nNowCoolTimeSec = 75;
    // An old stamp is planted here so that the checks below can tell whether writing the list
    // replaced it.
    list[0]->nLastPrevCoolTime = 1;
    // The clock is moved 500 past the fixture's time, so the stamp expected in the text is
    // 1700000500.
    engine::WallClock::Set(kNow + 500);
    auto array = CoolTimeData::ArrayToDicForCoolTimeItem(list);
    // In memory as well as in the saved form.
    EXPECT_EQ(list[0]->nLastPrevCoolTime, kNow + 500);
    // Writing also copies the running count of 75 into the "last" field, so the stamp and the
    // count belong to the same moment. The items are held by pointer, which is why the caller's
    // list shows the change. Anyone converting a list merely to look at it alters it too.
    EXPECT_EQ(list[0]->nLastPrevCoolTimeSec, 75);
    const std::string first =
        R"([{"CoolTime_id":"FreeGem","bEnableCoolTime":false,"nCoolTime":1200,"nNowCoolTimeSec":75,)"
        R"("nLastPrevCoolTime":1700000500,"nLastPrevCoolTimeSec":75,"bAdjustCoolTime":false,)"
        R"("nAdjustDelayCoolTime":0,"bCoolTimeDone":true},{"CoolTime_id":"FreeCoin",)";
    // Compares just the beginning of the text: the first item in full and the second up to its id,
    // which is enough to fix the member order and the list order.
    EXPECT_EQ(Text(array).substr(0, first.size()), first);
    auto back = CoolTimeData::DicToArrayForCoolTimeItem(array.get());
    ASSERT_EQ(back.size(), 6u);
    EXPECT_EQ(back[5]->CoolTime_id, "CT_E");
    EXPECT_EQ(back[0]->nLastPrevCoolTimeSec, 75);
}

TEST_F(ListConversion, RecordListsSurviveASaveAndALaunch) {
    {
        // The inner block ends the life of both records before anything is checked, so the
        // assertions below look at what Reload returns and not at the objects filled here.
        ShopData shop;
        shop.LoadData();
        shop.arGiftRewardList.push_back(std::make_shared<GameRewardItem>(GameRewardItem{
            .nID = 1, .nType = 3, .nRewardType = 3, .nReward = 50, .msg = "gift", .bDone = false}));
        shop.arNotGameRewardList.push_back(
            std::make_shared<GameRewardItem>(GameRewardItem{.nID = 7,
                                                            .nType = 2,
                                                            .nRewardType = 1,
                                                            .nReward = 1e70,
                                                            .msg = "away",
                                                            .bDone = true}));
        shop.SaveData();
        GameLogicData logic;
        logic.LoadData();
        // Fields that are not named here keep their defaults; the item exists to show that the
        // enemy list is saved and loaded along with its record.
        logic.arStageEnemyList.push_back(std::make_shared<StageEnemyItem>(
            StageEnemyItem{.nRaceId = 2, .nRaceType = 1, .nLevel = 4, .nName = "E"}));
        logic.SaveData();
    }
    auto shop = Reload<ShopData>();
    ASSERT_EQ(shop->arGiftRewardList.size(), 1u);
    EXPECT_EQ(shop->arGiftRewardList[0]->msg, "gift");
    ASSERT_EQ(shop->arNotGameRewardList.size(), 1u);
    EXPECT_EQ(shop->arNotGameRewardList[0]->nReward, 1e70);
    EXPECT_TRUE(shop->arNotGameRewardList[0]->bDone);
    auto logic = Reload<GameLogicData>();
    ASSERT_EQ(logic->arStageEnemyList.size(), 1u);
    EXPECT_EQ(logic->arStageEnemyList[0]->nName, "E");
}

}  // namespace
