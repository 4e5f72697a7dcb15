#pragma once

#include <memory>
#include <string>

#include "store/ItemList.h"
#include "store/StoredRecord.h"

class TreasureItem {
public:
    int nTreasure_id = 0;  // 1-17
    int nMaxLevel = 0;
    int nNowLevel = 0;
    double nPrice = 0;
    int strPrice_type = 0;  // MONEY_TYPE of the price
    std::string strTreasure_type;
    double nPlusVal = 0;  // effect added per level
    double nVal = 0;      // current effect
    // Never stored: whether the level-up button was last drawn as affordable.
    bool bAffordable = false;
};

// A treasure obtained by picking.
class TreasureBuyItem {
public:
    int nTreasure_id = 0;
    bool bPickDone = false;
};

// Treasures and treasure picks (store key "R_D", owned by TreasureManager).
class TreasureData : public StoredRecord {
public:
    static constexpr const char* KEY = "R_D";
    explicit TreasureData(std::string key = KEY) : StoredRecord(std::move(key)) {}

    ItemList<TreasureItem> arTreasureList;
    ItemList<TreasureBuyItem> arTreasureBuyList;
    int nFreeCnt = 0;  // free picks used

    // The 17 built-in treasures, ids 1-17.
    static ItemList<TreasureItem> MakeTreasureList();
    static std::shared_ptr<ValueArray> ArrayToDicForTreasureItem(
        const ItemList<TreasureItem>& list);
    static ItemList<TreasureItem> DicToArrayForTreasureItem(const ValueArray* array);
    static std::shared_ptr<ValueArray> ArrayToDicForTreasureBuyItem(
        const ItemList<TreasureBuyItem>& list);
    static ItemList<TreasureBuyItem> DicToArrayForTreasureBuyItem(const ValueArray* array);

protected:
    void SetDefaults() override;
    void ReadFields(const Dictionary& from) override;
    void WriteFields(Dictionary& to) override;
    // Merges the built-in treasures by "nTreasure_id": a loaded treasure takes the built-in
    // maximum level, price type, type name and unstored flag and keeps its level, price and
    // effects; a missing one is appended.
    void AfterLoad() override;
};
