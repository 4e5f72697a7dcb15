/*
 * Stores the quest list and keeps it in step with the quests built into the game. MakeQuestList
 * generates the definitions, the tables carry each quest to and from its saved form, and AfterLoad
 * merges the two by id. Definitions therefore come from the code, while progress flags come from
 * the save.
 */
#include "store/records/QuestData.h"

#include "store/RecordFields.h"

namespace {

const FieldTable<QuestItem>& ItemFields() {
    static const FieldTable<QuestItem> table{
        {"nQuest_id", &QuestItem::nQuest_id}, {"nType", &QuestItem::nType},
        {"nGoal", &QuestItem::nGoal},         {"nRewardType", &QuestItem::nRewardType},
        {"nReward", &QuestItem::nReward},     {"bEnable", &QuestItem::bEnable},
        {"bDone", &QuestItem::bDone},
    };
    return table;
}

const FieldTable<QuestData>& Fields() {
    static const FieldTable<QuestData> table{
        {"arQuestList", ListOf(&QuestData::arQuestList, &ItemFields)},
    };
    return table;
}

}  // namespace

// Ids are handed out by position: 1-11 for type 1, 12-25 for type 2 and 26-39 for type 3. Since
// saved flags are matched by id, inserting a goal anywhere but at the very end would shift later
// ids and attach old progress to different quests.
ItemList<QuestItem> QuestData::MakeQuestList() {
    constexpr int kGold = 2;
    constexpr int kGem = 3;
    // Taps: goal and reward differ.
    static const int kTouchGoal[] = {100,   500,   1000,  3000,  5000, 7000,
                                     10000, 15000, 20000, 30000, 50000};
    static const int kTouchReward[] = {100,  200,  300,  500,  800,  1000,
                                       2000, 3000, 5000, 6000, 10000};
    // Level and stage: the reward equals the goal.
    static const int kLadder[] = {10,  30,  50,  100, 150, 200, 300,
                                  400, 500, 600, 700, 800, 900, 1000};

    ItemList<QuestItem> list;
    int id = 1;
    // Goal and reward are paired by index, so both arrays must keep 11 entries, the same as this
    // bound. Id 3, for example, asks for 1000 and pays 300.
    for (int i = 0; i < 11; ++i, ++id) {
        list.push_back(std::make_shared<QuestItem>(QuestItem{.nQuest_id = id,
                                                             .nType = 1,
                                                             .nGoal = kTouchGoal[i],
                                                             .nRewardType = kGold,
                                                             .nReward = kTouchReward[i]}));
    }
    // Both types walk the same ladder and differ in what they pay: goal 10 gives id 12 with 10 of
    // kGem, then id 26 with 10 of kGold.
    for (int type = 2; type <= 3; ++type) {
        for (int goal : kLadder) {
            list.push_back(
                std::make_shared<QuestItem>(QuestItem{.nQuest_id = id++,
                                                      .nType = type,
                                                      .nGoal = goal,
                                                      .nRewardType = type == 2 ? kGem : kGold,
                                                      .nReward = goal}));
        }
    }
    return list;
}

std::shared_ptr<ValueArray> QuestData::ArrayToDicForQuestItem(const ItemList<QuestItem>& list) {
    return ItemsToArray(list, ItemFields());
}

ItemList<QuestItem> QuestData::DicToArrayForQuestItem(const ValueArray* array) {
    return ArrayToItems(array, ItemFields());
}

// Leaves the list empty, as in a new record; the built-in quests are added by AfterLoad.
void QuestData::SetDefaults() {
    Fields().Reset(*this, QuestData(GetKey()));
}

void QuestData::ReadFields(const Dictionary& from) {
    Fields().Read(*this, from);
}

void QuestData::WriteFields(Dictionary& to) {
    Fields().Write(*this, to);
}

void QuestData::AfterLoad() {
    for (auto& builtIn : MakeQuestList()) {
        std::shared_ptr<QuestItem> found;
        for (const auto& item : arQuestList) {
            if (item->nQuest_id == builtIn->nQuest_id) {
                // The first match wins; a second entry with the same id would keep its loaded
                // values.
                found = item;
                break;
            }
        }
        if (found) {
            // A changed goal or reward in the code thus reaches existing saves: a saved id 3 with
            // goal 900 gets 1000, and its bDone stays as it was.
            found->nType = builtIn->nType;
            found->nGoal = builtIn->nGoal;
            found->nRewardType = builtIn->nRewardType;
            found->nReward = builtIn->nReward;
        } else {
            // Goes to the end, so list order need not follow id order. Loaded quests with ids
            // unknown to MakeQuestList stay untouched.
            arQuestList.push_back(builtIn);
        }
    }
}
