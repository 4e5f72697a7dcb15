#pragma once

#include <memory>
#include <string>

#include "common/Enums.h"

class ShopData;

// The shop, the reward-video ladder and the reward inbox. Owns the shop record "SH_D".
// InsertRewardList is the single way a reward reaches the inbox.
class ShopManager {
public:
    // Each inbox list keeps at most this many entries; a new one pushes out the oldest.
    static constexpr int kRewardListLimit = 20;

    static ShopManager* getInstance();

    ShopData* GetData();
    void ReplaceData(std::unique_ptr<ShopData> record);
    // The shop keeps nothing besides the record yet.
    void ResetTransient();

    // Posts an uncollected entry: GIFT_GIFT goes to the gift list ("GiftRewardId"), every other
    // type to the away list ("NotGameRewardId"). A list already holding kRewardListLimit entries
    // first drops its oldest one, collected or not; ids are never reused.
    void InsertRewardList(GIFT_TYPE type, MONEY_TYPE money, double amount, const std::string& text);

private:
    ShopManager();
    ~ShopManager();
    ShopManager(const ShopManager&) = delete;
    ShopManager& operator=(const ShopManager&) = delete;

    std::unique_ptr<ShopData> record_;
};
