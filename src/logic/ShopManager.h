#pragma once

#include <memory>
#include <string>

#include "common/Enums.h"

class AdData;
class ShopData;
class VideoRewardItem;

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

    // The collect button of an inbox entry (gift list or away list, by nID): pays the entry's
    // amount in gold (MONEY_GOLD), gems (MONEY_GEM) or silver (any other type), redraws that
    // balance and marks it collected. False (nothing paid) for an entry gone or collected.
    bool CollectReward(bool gift, int id);
    // Every uncollected entry of one list, oldest first; the number collected.
    int CollectAllRewards(bool gift);
    // Entries of the list not yet collected.
    int UncollectedRewards(bool gift);
    // Whether either list holds an entry not yet collected: one call for a check made every tick.
    bool HoldsUncollectedRewards();

    // The exchange row: 50 gems for 500 gold, refused ("need_gem") with fewer gems; ignored
    // while the stage is suspended or a popup shows.
    void BuyGemGold();

    // ---- mailed purchases ----
    // Granted purchases whose mail the service has not confirmed deleted, by mail id: such a mail
    // listed again is deleted again, never granted again. At most kShopMailLimit are kept (the
    // oldest goes first).
    static constexpr int kShopMailLimit = 32;
    bool IsShopMailGranted(const std::string& mailId);
    void RememberShopMail(const std::string& mailId);
    void ForgetShopMail(const std::string& mailId);

    // ---- the reward-video ladder ----
    // The ladder step with that "nVReward_id", or nullptr.
    VideoRewardItem* GetNowRewardVideoItem(int id);
    // One second of the ladder (the heartbeat), only while "bRewardStart": the current step counts
    // a second. While the shop tab is shown its timer label shows the time left; when none is left
    // it shows "get_enable", the step stops counting and the row is drawn again. (While the tab is
    // not shown the count goes on and the row is drawn ready when the shop opens.)
    void UpdateTimerForReward();
    // The id after the current step's (after the last, 1).
    int GetNextRewardVideoId();
    // The ladder row's claim button: ignored while a video plays or a popup is open; with time
    // left "waiting_more", without a video "ad_error", else the video starts with the ladder
    // grant pending.
    void GetReward();
    // Pays the current step (doubled while `ads` has doubled rewards left, one used), moves to the
    // next step from 0 seconds and counts it once, and redraws the ladder row and the tab.
    void RefreshRewardVideo(AdData* ads);
    // Seconds the current step still waits (0: ready).
    int RewardTimeLeft();

private:
    ShopManager();
    ~ShopManager();
    ShopManager(const ShopManager&) = delete;
    ShopManager& operator=(const ShopManager&) = delete;

    std::unique_ptr<ShopData> record_;
};
