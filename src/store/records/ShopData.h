#pragma once

#include <memory>
#include <string>

#include "store/ItemList.h"
#include "store/StoredRecord.h"

// One step of the reward-video ladder.
class VideoRewardItem {
public:
    int nVReward_id = 0;
    int nNeedTime = 0;           // seconds of play needed
    int nPastTime = 0;           // seconds counted so far
    std::string strReward_type;  // "gold" or "gem"
    double nVal = 0;
};

// One reward-inbox entry.
class GameRewardItem {
public:
    int nID = 0;
    int nType = 0;        // GIFT_TYPE
    int nRewardType = 0;  // MONEY_TYPE
    double nReward = 0;
    std::string msg;
    bool bDone = false;  // collected
};

// A purchase mailed by the platform service that was granted and whose mail's deletion is not
// confirmed yet: listed again, it is deleted again but not granted again.
class ShopMailItem {
public:
    std::string strMailId;
};

// Reward-video ladder, reward inbox and package state (store key "SH_D", owned by ShopManager).
class ShopData : public StoredRecord {
public:
    static constexpr const char* KEY = "SH_D";
    explicit ShopData(std::string key = KEY) : StoredRecord(std::move(key)) {}

    ItemList<VideoRewardItem> arVideoRewardList;
    int nNowVRID = 1;
    bool bRewardStart = true;
    ItemList<GameRewardItem> arNotGameRewardList;  // rewards earned while away
    int NotGameRewardId = 1;
    ItemList<GameRewardItem> arGiftRewardList;
    int GiftRewardId = 1;
    bool bP1 = false;
    bool bP2 = false;
    bool bP3 = false;                   // older saves; folded into nP3 by RepairOlderSave
    int nP3 = 0;                        // times package 3 was granted
    ItemList<ShopMailItem> arShopMail;  // granted mailed purchases awaiting their deletion

    // The eight built-in ladder steps.
    static ItemList<VideoRewardItem> MakeVideoRewardList();
    static std::shared_ptr<ValueArray> ArrayToDicForVideoRewardItem(
        const ItemList<VideoRewardItem>& list);
    static ItemList<VideoRewardItem> DicToArrayForVideoRewardItem(const ValueArray* array);
    static std::shared_ptr<ValueArray> ArrayToDicForRewardItem(
        const ItemList<GameRewardItem>& list);
    static ItemList<GameRewardItem> DicToArrayForRewardItem(const ValueArray* array);
    static std::shared_ptr<ValueArray> ArrayToDicForShopMail(const ItemList<ShopMailItem>& list);
    static ItemList<ShopMailItem> DicToArrayForShopMail(const ValueArray* array);

    // Older saves: a negative "nP3" becomes 0; "bP3" true becomes "bP3" false with "nP3" 1.
    // Run by LoadData; running it again changes nothing.
    void RepairOlderSave();

protected:
    void SetDefaults() override;
    void ReadFields(const Dictionary& from) override;
    void WriteFields(Dictionary& to) override;
    // Merges the built-in ladder by "nVReward_id" (a loaded step takes the built-in need, type
    // and amount and keeps its counted time; a missing one is appended), then RepairOlderSave.
    void AfterLoad() override;
};
