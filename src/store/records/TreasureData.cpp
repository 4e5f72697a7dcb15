/*
 * Stores the treasures and the picks through field tables, and supplies the built-in treasures
 * that a loaded record is merged with. A default record has empty lists, so SetDefaults alone
 * brings in no treasure. The built-ins enter in AfterLoad, which matches them to the loaded ones
 * by id. That makes the ids, which come from positions in the built-in table, part of the save
 * format.
 */
#include "store/records/TreasureData.h"

#include "store/RecordFields.h"

namespace {

// The saved order puts the current effect before the effect per level.
const FieldTable<TreasureItem>& ItemFields() {
    static const FieldTable<TreasureItem> table{
        {"nTreasure_id", &TreasureItem::nTreasure_id},
        {"nMaxLevel", &TreasureItem::nMaxLevel},
        {"nNowLevel", &TreasureItem::nNowLevel},
        {"nPrice", &TreasureItem::nPrice},
        {"strPrice_type", &TreasureItem::strPrice_type},
        {"strTreasure_type", &TreasureItem::strTreasure_type},
        {"nVal", &TreasureItem::nVal},
        {"nPlusVal", &TreasureItem::nPlusVal},
    };
    return table;
}

// A pick stores only the treasure's id and its flag; level, price and effects stay with the item
// of that id in arTreasureList.
const FieldTable<TreasureBuyItem>& BuyItemFields() {
    static const FieldTable<TreasureBuyItem> table{
        {"nTreasure_id", &TreasureBuyItem::nTreasure_id},
        {"bPickDone", &TreasureBuyItem::bPickDone},
    };
    return table;
}

const FieldTable<TreasureData>& Fields() {
    static const FieldTable<TreasureData> table{
        {"arTreasureList", ListOf(&TreasureData::arTreasureList, &ItemFields)},
        {"arTreasureBuyList", ListOf(&TreasureData::arTreasureBuyList, &BuyItemFields)},
        {"nFreeCnt", &TreasureData::nFreeCnt},
    };
    return table;
}

}  // namespace

// Builds new items on each call, so the caller may keep or change them without touching another
// caller's list. AfterLoad relies on this when it puts them straight into the record.
ItemList<TreasureItem> TreasureData::MakeTreasureList() {
    struct BuiltIn {
        const char* type;
        double value;
    };
    // Some effects were always single-precision constants; their widened values are what every
    // save holds, so they stay exactly that.
    static const BuiltIn kTreasures[] = {
        {"MY_ATK", 1},
        {"FR_ATK", 1},
        {"FR_TA_ATK", 1},
        {"MY_AUTO_ATK", 0.2},
        {"MY_CRITICAL", 0.1},
        {"FR_CRITICAL", 0.1},
        {"MY_AVOID", static_cast<double>(0.1f)},
        {"MY_BAT_ATK", 1},
        {"NOT_GAME_GOLD", static_cast<double>(0.2f)},
        {"MY_TOUCH_ATK", 1},
        {"FR_BAT_ATK", 1},
        {"MY_REBORN", static_cast<double>(0.1f)},
        {"IN_GAME_GOLD", static_cast<double>(0.2f)},
        {"IN_GAME_GEM", static_cast<double>(0.2f)},
        {"AUTO_TIME", 30},
        {"SPEED_TIME", 30},
        {"ATK_BUFF_TIME", 30},
    };
    ItemList<TreasureItem> list;
    // The id is the position in the table counted from 1: MY_ATK gets 1 and ATK_BUFF_TIME gets 17.
    // Add new treasures at the end. An entry inserted earlier would shift the later ids, and
    // AfterLoad would then give saved treasures another treasure's type.
    int id = 1;
    for (const BuiltIn& treasure : kTreasures) {
        // Designated initialisers must follow the order in which the class declares its members,
        // so nPlusVal comes before nVal here although the field table has them the other way
        // round. Both start at the same value, since a level 1 treasure has the effect of one
        // level.
        list.push_back(
            std::make_shared<TreasureItem>(TreasureItem{.nTreasure_id = id++,
                                                        .nMaxLevel = 100,
                                                        .nNowLevel = 1,
                                                        .nPrice = 50,
                                                        .strPrice_type = 2,
                                                        .strTreasure_type = treasure.type,
                                                        .nPlusVal = treasure.value,
                                                        .nVal = treasure.value,
                                                        .bAffordable = false}));
    }
    return list;
}

std::shared_ptr<ValueArray> TreasureData::ArrayToDicForTreasureItem(
    const ItemList<TreasureItem>& list) {
    return ItemsToArray(list, ItemFields());
}

ItemList<TreasureItem> TreasureData::DicToArrayForTreasureItem(const ValueArray* array) {
    return ArrayToItems(array, ItemFields());
}

std::shared_ptr<ValueArray> TreasureData::ArrayToDicForTreasureBuyItem(
    const ItemList<TreasureBuyItem>& list) {
    return ItemsToArray(list, BuyItemFields());
}

ItemList<TreasureBuyItem> TreasureData::DicToArrayForTreasureBuyItem(const ValueArray* array) {
    return ArrayToItems(array, BuyItemFields());
}

void TreasureData::SetDefaults() {
    Fields().Reset(*this, TreasureData(GetKey()));
}

void TreasureData::ReadFields(const Dictionary& from) {
    Fields().Read(*this, from);
}

void TreasureData::WriteFields(Dictionary& to) {
    Fields().Write(*this, to);
}

// Treasures keep their loaded order and missing ones go to the end: a save with ids 3 and 1
// becomes 3, 1, 2, 4 and so on up to 17, so a position in the list says nothing about the id. An
// empty list receives all the built-ins in id order. A loaded item whose id is not built in stays
// unchanged.
void TreasureData::AfterLoad() {
    for (auto& builtIn : MakeTreasureList()) {
        std::shared_ptr<TreasureItem> found;
        for (const auto& item : arTreasureList) {
            if (item->nTreasure_id == builtIn->nTreasure_id) {
                found = item;
                // The first match wins; a second item with the same id would keep its loaded
                // values.
                break;
            }
        }
        if (found) {
            // These values belong to the game rather than to the player's progress, so a change in
            // the built-in table reaches existing saves at the next load.
            found->nMaxLevel = builtIn->nMaxLevel;
            found->strPrice_type = builtIn->strPrice_type;
            found->strTreasure_type = builtIn->strTreasure_type;
            found->bAffordable = builtIn->bAffordable;
        } else {
            arTreasureList.push_back(builtIn);
        }
    }
}
