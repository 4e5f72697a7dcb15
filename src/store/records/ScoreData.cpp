/*
 * Stores named scores and makes sure the built-in ones exist after a load. The item table
 * describes one score and the record table wraps the list of them, so reset, load, save and the
 * static converters agree on the form. CreateScoreList supplies the entries that AfterLoad looks
 * for.
 */
#include "store/records/ScoreData.h"

#include "store/RecordFields.h"

namespace {

const FieldTable<ScoreItem>& ItemFields() {
    static const FieldTable<ScoreItem> table{
        {"Score_Id", &ScoreItem::Score_Id},
        {"Now_Score", &ScoreItem::Now_Score},
        {"Prev_Score", &ScoreItem::Prev_Score},
        {"Best_Score", &ScoreItem::Best_Score},
    };
    return table;
}

const FieldTable<ScoreData>& Fields() {
    static const FieldTable<ScoreData> table{
        {"arScoreList", ListOf(&ScoreData::arScoreList, &ItemFields)},
    };
    return table;
}

}  // namespace

// Each call builds new items, so an entry appended to one record is not shared with another.
ItemList<ScoreItem> ScoreData::CreateScoreList() {
    ItemList<ScoreItem> list;
    list.push_back(std::make_shared<ScoreItem>(ScoreItem{.Score_Id = "BasicScore"}));
    return list;
}

std::shared_ptr<ValueArray> ScoreData::ArrayToDicForScoreItem(const ItemList<ScoreItem>& list) {
    return ItemsToArray(list, ItemFields());
}

ItemList<ScoreItem> ScoreData::DicToArrayForScoreItem(const ValueArray* array) {
    return ArrayToItems(array, ItemFields());
}

void ScoreData::SetDefaults() {
    Fields().Reset(*this, ScoreData(GetKey()));
}

void ScoreData::ReadFields(const Dictionary& from) {
    Fields().Read(*this, from);
}

void ScoreData::WriteFields(Dictionary& to) {
    Fields().Write(*this, to);
}

// Matches on the exact id string. A score that is found keeps all its loaded values; an empty list
// ends up with just "BasicScore" at zero.
void ScoreData::AfterLoad() {
    for (auto& builtIn : CreateScoreList()) {
        bool found = false;
        for (const auto& item : arScoreList) {
            if (item->Score_Id == builtIn->Score_Id) {
                found = true;
                break;
            }
        }
        if (!found) {
            arScoreList.push_back(builtIn);
        }
    }
}
