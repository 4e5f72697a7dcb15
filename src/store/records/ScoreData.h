#pragma once

#include <memory>
#include <string>

#include "store/ItemList.h"
#include "store/StoredRecord.h"

// One named score.
class ScoreItem {
public:
    std::string Score_Id;
    double Now_Score = 0;
    double Prev_Score = 0;
    double Best_Score = 0;
};

// Named scores (store key "S_D", owned by ScoreManager).
class ScoreData : public StoredRecord {
public:
    static constexpr const char* KEY = "S_D";
    explicit ScoreData(std::string key = KEY) : StoredRecord(std::move(key)) {}

    ItemList<ScoreItem> arScoreList;

    // The built-in scores: "BasicScore" with all three scores 0.
    static ItemList<ScoreItem> CreateScoreList();
    static std::shared_ptr<ValueArray> ArrayToDicForScoreItem(const ItemList<ScoreItem>& list);
    // A null list gives an empty one; entries that are not dictionaries are skipped.
    static ItemList<ScoreItem> DicToArrayForScoreItem(const ValueArray* array);

protected:
    void SetDefaults() override;
    void ReadFields(const Dictionary& from) override;
    void WriteFields(Dictionary& to) override;
    // Appends each built-in score whose "Score_Id" is not in the loaded list.
    void AfterLoad() override;
};
