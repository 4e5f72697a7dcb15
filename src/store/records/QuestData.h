#pragma once

#include <memory>
#include <string>

#include "store/ItemList.h"
#include "store/StoredRecord.h"

class QuestItem {
public:
    int nQuest_id = 0;
    int nType = 0;  // QUEST_TYPE
    int nGoal = 0;
    int nRewardType = 0;  // MONEY_TYPE
    int nReward = 0;
    bool bEnable = false;  // reached, ready to collect
    bool bDone = false;    // collected
};

// Quests (store key "Q_D", owned by QuestManager).
class QuestData : public StoredRecord {
public:
    static constexpr const char* KEY = "Q_D";
    explicit QuestData(std::string key = KEY) : StoredRecord(std::move(key)) {}

    ItemList<QuestItem> arQuestList;

    // The 39 built-in quests, ids 1-39.
    static ItemList<QuestItem> MakeQuestList();
    static std::shared_ptr<ValueArray> ArrayToDicForQuestItem(const ItemList<QuestItem>& list);
    static ItemList<QuestItem> DicToArrayForQuestItem(const ValueArray* array);

protected:
    void SetDefaults() override;
    void ReadFields(const Dictionary& from) override;
    void WriteFields(Dictionary& to) override;
    // Merges the built-in quests by "nQuest_id": a loaded quest takes the built-in type, goal and
    // reward and keeps its flags; a missing one is appended.
    void AfterLoad() override;
};
