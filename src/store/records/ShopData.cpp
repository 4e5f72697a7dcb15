/*
 * Stores the reward-video ladder, the two reward lists, the package state and the granted mails.
 * Each item type has its own table, and the record's table refers to them for its lists, so the
 * static converters and the full record produce the same item form. After a load, AfterLoad
 * refreshes the ladder from the built-in steps and then lets RepairOlderSave convert older package
 * values.
 */
#include "store/records/ShopData.h"

#include <algorithm>

#include "store/RecordFields.h"

namespace {

const FieldTable<VideoRewardItem>& VideoItemFields() {
    static const FieldTable<VideoRewardItem> table{
        {"nVReward_id", &VideoRewardItem::nVReward_id},
        {"nNeedTime", &VideoRewardItem::nNeedTime},
        {"nPastTime", &VideoRewardItem::nPastTime},
        {"strReward_type", &VideoRewardItem::strReward_type},
        {"nVal", &VideoRewardItem::nVal},
    };
    return table;
}

// Serves both arNotGameRewardList and arGiftRewardList, so a change here alters the saved form of
// both.
const FieldTable<GameRewardItem>& RewardItemFields() {
    static const FieldTable<GameRewardItem> table{
        {"nID", &GameRewardItem::nID},
        {"nType", &GameRewardItem::nType},
        {"nRewardType", &GameRewardItem::nRewardType},
        {"nReward", &GameRewardItem::nReward},
        {"msg", &GameRewardItem::msg},
        {"bDone", &GameRewardItem::bDone},
    };
    return table;
}

const FieldTable<ShopMailItem>& ShopMailFields() {
    static const FieldTable<ShopMailItem> table{
        {"strMailId", &ShopMailItem::strMailId},
    };
    return table;
}

const FieldTable<ShopData>& Fields() {
    using S = ShopData;
    static const FieldTable<S> table{
        {"bRewardStart", &S::bRewardStart},
        {"nNowVRID", &S::nNowVRID},
        {"arVideoRewardList", ListOf(&S::arVideoRewardList, &VideoItemFields)},
        {"arNotGameRewardList", ListOf(&S::arNotGameRewardList, &RewardItemFields)},
        {"NotGameRewardId", &S::NotGameRewardId},
        {"arGiftRewardList", ListOf(&S::arGiftRewardList, &RewardItemFields)},
        {"GiftRewardId", &S::GiftRewardId},
        {"bP1", &S::bP1},
        {"bP2", &S::bP2},
        {"bP3", &S::bP3},
        // Older saves hold a bool here; the integer accessor reads it as 1 or 0.
        {"nP3", &S::nP3},
        {"arShopMail", ListOf(&S::arShopMail, &ShopMailFields)},
    };
    return table;
}

}  // namespace

// Ids run from 1 to 8 in the order of kSteps. AfterLoad matches saved steps by these ids, so
// reordering the array would move a player's counted time to a different step.
ItemList<VideoRewardItem> ShopData::MakeVideoRewardList() {
    struct Step {
        int needTime;
        const char* type;
        double value;
    };
    static const Step kSteps[] = {
        {10, "gem", 2},  {20, "gold", 30},   {30, "gem", 3},  {60, "gold", 50},
        {120, "gem", 5}, {180, "gold", 100}, {300, "gem", 7}, {600, "gold", 50},
    };
    ItemList<VideoRewardItem> list;
    int id = 1;
    // Step 1 starts with 10 seconds counted against a need of 10, so it is already full; the other
    // steps start at 0.
    for (const Step& step : kSteps) {
        list.push_back(
            std::make_shared<VideoRewardItem>(VideoRewardItem{.nVReward_id = id,
                                                              .nNeedTime = step.needTime,
                                                              .nPastTime = id == 1 ? 10 : 0,
                                                              .strReward_type = step.type,
                                                              .nVal = step.value}));
        ++id;
    }
    return list;
}

std::shared_ptr<ValueArray> ShopData::ArrayToDicForVideoRewardItem(
    const ItemList<VideoRewardItem>& list) {
    return ItemsToArray(list, VideoItemFields());
}

ItemList<VideoRewardItem> ShopData::DicToArrayForVideoRewardItem(const ValueArray* array) {
    return ArrayToItems(array, VideoItemFields());
}

std::shared_ptr<ValueArray> ShopData::ArrayToDicForRewardItem(
    const ItemList<GameRewardItem>& list) {
    return ItemsToArray(list, RewardItemFields());
}

ItemList<GameRewardItem> ShopData::DicToArrayForRewardItem(const ValueArray* array) {
    return ArrayToItems(array, RewardItemFields());
}

std::shared_ptr<ValueArray> ShopData::ArrayToDicForShopMail(const ItemList<ShopMailItem>& list) {
    return ItemsToArray(list, ShopMailFields());
}

ItemList<ShopMailItem> ShopData::DicToArrayForShopMail(const ValueArray* array) {
    return ArrayToItems(array, ShopMailFields());
}

// Expects loaded values. For example, bP3 true with nP3 0 becomes false and 1, bP3 true with nP3 3
// becomes false and 3, and bP3 false with nP3 -1 becomes false and 0.
void ShopData::RepairOlderSave() {
    if (nP3 < 0) {
        nP3 = 0;
    }
    // Clearing the flag in the same step keeps a later run from folding it in again.
    if (bP3) {
        // The flag became a counter; a save that already counted keeps its count.
        bP3 = false;
        nP3 = std::max(nP3, 1);
    }
}

// A new record has empty lists, with nNowVRID and both reward id counters at 1; the ladder steps
// are added by AfterLoad.
void ShopData::SetDefaults() {
    Fields().Reset(*this, ShopData(GetKey()));
}

void ShopData::ReadFields(const Dictionary& from) {
    Fields().Read(*this, from);
}

void ShopData::WriteFields(Dictionary& to) {
    Fields().Write(*this, to);
}

void ShopData::AfterLoad() {
    for (auto& builtIn : MakeVideoRewardList()) {
        std::shared_ptr<VideoRewardItem> found;
        for (const auto& step : arVideoRewardList) {
            if (step->nVReward_id == builtIn->nVReward_id) {
                found = step;
                break;
            }
        }
        // nPastTime is left out on purpose of the copy, since it is the player's progress: a saved
        // step 3 with 12 seconds keeps them, while its need is set to 30 and its reward to 3
        // "gem".
        if (found) {
            found->nNeedTime = builtIn->nNeedTime;
            found->strReward_type = builtIn->strReward_type;
            found->nVal = builtIn->nVal;
        } else {
            // An appended step brings its own starting time, so a missing step 1 arrives already
            // full.
            arVideoRewardList.push_back(builtIn);
        }
    }
    // Touches just the package members, so it does not depend on the ladder merge above.
    RepairOlderSave();
}
