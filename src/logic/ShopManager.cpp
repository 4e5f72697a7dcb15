/*
 * Runs the reward inbox, the list of granted mail purchases, the reward-video ladder and the
 * gem-for-gold exchange. Apart from the exchange, which works on the purse alone, the rules read
 * and change the one record in record_ and do nothing, or give an empty answer, while it is null.
 * On the ladder, UpdateTimerForReward counts the current step up, GetReward starts the video once
 * the wait is over, and RefreshRewardVideo pays, moves on and starts the count again. Rewards are
 * paid into Purse first, and the balance is redrawn afterwards.
 */
#include "logic/ShopManager.h"

#include <algorithm>
#include <limits>

#include "common/QuillCommon.h"
#include "logic/GameCounters.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/RuleText.h"
#include "logic/ScreenPorts.h"
#include "store/records/AdData.h"
#include "store/records/ShopData.h"

ShopManager* ShopManager::getInstance() {
    static ShopManager* instance = new ShopManager();
    return instance;
}

ShopManager::ShopManager() = default;
// Defined here, where ShopData is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete the record.
ShopManager::~ShopManager() = default;

ShopData* ShopManager::GetData() {
    return record_.get();
}

// The old record is destroyed here, so pointers got earlier from GetData or GetNowRewardVideoItem
// must not be used afterwards.
void ShopManager::ReplaceData(std::unique_ptr<ShopData> record) {
    record_ = std::move(record);
}

void ShopManager::ResetTransient() {}

void ShopManager::InsertRewardList(GIFT_TYPE type, MONEY_TYPE money, double amount,
                                   const std::string& text) {
    if (!record_) {
        return;
    }
    auto entry = std::make_shared<GameRewardItem>();
    entry->nType = type;
    entry->nRewardType = money;
    entry->nReward = amount;
    entry->msg = text;
    entry->bDone = false;

    const bool gift = type == GIFT_GIFT;
    int& nextId = gift ? record_->GiftRewardId : record_->NotGameRewardId;
    auto& list = gift ? record_->arGiftRewardList : record_->arNotGameRewardList;
    // The oldest entry goes first, collected or not; the id counter keeps counting so that a
    // collect button can never reach a newer entry by an old id.
    if (static_cast<int>(list.size()) >= kRewardListLimit) {
        list.erase(list.begin());
    }
    // A counter read at the end of its range (a damaged or edited save) cannot count on: the
    // entries are numbered afresh from 1, which keeps every id in the list distinct.
    if (nextId < 0 || nextId == std::numeric_limits<int>::max()) {
        // With 19 entries kept, they become 1 to 19, the new one gets 20 and the counter is left
        // at 21.
        nextId = 1;
        for (auto& kept : list) {
            kept->nID = nextId++;
        }
    }
    entry->nID = nextId;
    nextId += 1;
    list.push_back(std::move(entry));
}

namespace {

// Does not look at bDone itself; both callers test it first, which is what stops an entry from
// being paid twice.
void Pay(GameRewardItem& entry) {
    const int money = entry.nRewardType == MONEY_GOLD  ? MONEY_GOLD
                      : entry.nRewardType == MONEY_GEM ? MONEY_GEM
                                                       : MONEY_SILVER;
    Purse::Add(money, entry.nReward);
    GameCounters::UpdateBalance(money);
    entry.bDone = true;
}

}  // namespace

bool ShopManager::CollectReward(bool gift, int id) {
    if (!record_) {
        return false;
    }
    auto& list = gift ? record_->arGiftRewardList : record_->arNotGameRewardList;
    // Searches from the newest entry back. The first match decides: if it is already collected,
    // the search ends without paying.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it && (*it)->nID == id) {
            if ((*it)->bDone) {
                return false;
            }
            Pay(**it);
            return true;
        }
    }
    return false;
}

int ShopManager::CollectAllRewards(bool gift) {
    if (!record_) {
        return 0;
    }
    int collected = 0;
    for (auto& entry : gift ? record_->arGiftRewardList : record_->arNotGameRewardList) {
        if (entry && !entry->bDone) {
            // Collected entries are marked and stay in the list, so the loop can pay while it
            // walks.
            Pay(*entry);
            ++collected;
        }
    }
    return collected;
}

int ShopManager::UncollectedRewards(bool gift) {
    if (!record_) {
        return 0;
    }
    int count = 0;
    for (const auto& entry : gift ? record_->arGiftRewardList : record_->arNotGameRewardList) {
        count += entry && !entry->bDone ? 1 : 0;
    }
    return count;
}

bool ShopManager::HoldsUncollectedRewards() {
    return UncollectedRewards(false) > 0 || UncollectedRewards(true) > 0;
}

bool ShopManager::IsShopMailGranted(const std::string& mailId) {
    if (!record_) {
        return false;
    }
    for (const auto& mail : record_->arShopMail) {
        if (mail && mail->strMailId == mailId) {
            return true;
        }
    }
    return false;
}

void ShopManager::RememberShopMail(const std::string& mailId) {
    // An id already known keeps its place in the list; remembering it again does not make it the
    // newest.
    if (!record_ || IsShopMailGranted(mailId)) {
        return;
    }
    auto& list = record_->arShopMail;
    // A loop, so that a longer list read from a save is also cut, to 31 entries before the new one
    // makes 32.
    while (static_cast<int>(list.size()) >= kShopMailLimit) {
        list.erase(list.begin());
    }
    auto mail = std::make_shared<ShopMailItem>();
    mail->strMailId = mailId;
    list.push_back(std::move(mail));
}

void ShopManager::ForgetShopMail(const std::string& mailId) {
    if (!record_) {
        return;
    }
    auto& list = record_->arShopMail;
    // Empty entries are dropped along with the matching one.
    std::erase_if(list, [&](const auto& mail) { return !mail || mail->strMailId == mailId; });
}

VideoRewardItem* ShopManager::GetNowRewardVideoItem(int id) {
    if (!record_) {
        return nullptr;
    }
    for (auto& step : record_->arVideoRewardList) {
        if (step && step->nVReward_id == id) {
            return step.get();
        }
    }
    return nullptr;
}

void ShopManager::UpdateTimerForReward() {
    if (!record_ || !record_->bRewardStart) {
        return;
    }
    // The count goes up before the time left is worked out: with nNeedTime 60, the call that
    // raises nPastTime from 59 to 60 already finds nothing left.
    VideoRewardItem* step = GetNowRewardVideoItem(record_->nNowVRID);
    if (step == nullptr) {
        return;
    }
    // Saturating: a damaged save near the top of the range cannot overflow the count.
    if (step->nPastTime < std::numeric_limits<int>::max()) {
        step->nPastTime += 1;
    }
    // bRewardStart stays set on this path, so the first call made with the tab installed can still
    // finish the step.
    if (!Ports::Shop().IsInstalled()) {
        return;
    }
    ShopTab& tab = Ports::Shop().Get();
    // Widened before subtracting, so that a negative nPastTime from a damaged save cannot overflow
    // int.
    const long long left = std::max(0LL, static_cast<long long>(step->nNeedTime) - step->nPastTime);
    if (left > 0) {
        tab.SetRewardTimerLabel(QuillCommon::GetTimeStr(static_cast<int>(left)));
        return;
    }
    tab.SetRewardTimerLabel(RuleText::Local("get_enable", "Enable"));
    record_->bRewardStart = false;
    tab.RedrawRewardRow();
}

int ShopManager::GetNextRewardVideoId() {
    if (!record_) {
        return 1;
    }
    // Relies on consecutive ids: a gap in the ladder ends it early and leads back to 1.
    const int next = record_->nNowVRID + 1;
    return GetNowRewardVideoItem(next) != nullptr ? next : 1;
}

void ShopManager::GetReward() {
    GameHelper* helper = GameHelper::getInstance();
    if (!record_ || helper->bVideoShowing || helper->bPopupOpen) {
        return;
    }
    VideoRewardItem* step = GetNowRewardVideoItem(record_->nNowVRID);
    if (step == nullptr) {
        return;
    }
    // Tests the count itself and not bRewardStart, so a step that finished while the tab was away
    // can be claimed.
    if (step->nPastTime < step->nNeedTime) {
        RuleNotice::Refuse("waiting_more");
        return;
    }
    AdDisplay& ads = Ports::Ads().Get();
    if (!ads.HasVideoAd()) {
        RuleNotice::Refuse("ad_error");
        return;
    }
    // Paused only after the checks have passed; a refusal leaves the background as it was. The
    // reward itself is paid in RefreshRewardVideo.
    QuillCommon::getInstance()->PauseBackGround();
    ads.ShowVideoAd(2, VIDEO_GRANT_REWARD_VIDEO);
}

void ShopManager::RefreshRewardVideo(AdData* ads) {
    if (!record_) {
        return;
    }
    VideoRewardItem* step = GetNowRewardVideoItem(record_->nNowVRID);
    if (step == nullptr) {
        // A damaged save pointing past the ladder starts it again.
        record_->nNowVRID = 1;
        return;
    }
    double amount = step->nVal;
    // A null `ads` simply pays the plain amount. With nVal 30 and nBuffCnt 2, 60 is paid and 1 is
    // left.
    if (ads != nullptr && ads->nBuffCnt > 0) {
        ads->nBuffCnt -= 1;
        amount *= 2;
    }
    // Any text other than exactly "gem" pays gold.
    const int money = step->strReward_type == "gem" ? MONEY_GEM : MONEY_GOLD;
    Purse::Add(money, amount);
    GameCounters::UpdateBalance(MONEY_GEM);
    GameCounters::UpdateBalance(MONEY_GOLD);

    record_->nNowVRID = GetNextRewardVideoId();
    if (VideoRewardItem* next = GetNowRewardVideoItem(record_->nNowVRID)) {
        // The ladder goes round, so the next step may still hold its full count from the last
        // round and would be ready at once without this reset.
        next->nPastTime = 0;
    }
    record_->bRewardStart = true;
    UpdateTimerForReward();
    ShopTab& tab = Ports::Shop().Get();
    tab.RedrawRewardRow();
    tab.RedrawShopList();
}

// Also 0 when there is no record or no current step, so 0 alone does not prove that a reward is
// waiting.
int ShopManager::RewardTimeLeft() {
    const VideoRewardItem* step = record_ ? GetNowRewardVideoItem(record_->nNowVRID) : nullptr;
    if (step == nullptr) {
        return 0;
    }
    return static_cast<int>(
        std::max(0LL, static_cast<long long>(step->nNeedTime) - step->nPastTime));
}

void ShopManager::BuyGemGold() {
    if (GameLogicManager::getInstance()->StageSuspended() ||
        GameHelper::getInstance()->bPopupOpen) {
        return;
    }
    constexpr double kGems = 50;
    constexpr double kGold = 500;
    QuillCommon::getInstance()->PlayEffect("BtnTouch.mp3");
    // Exactly 50 gems are enough. The check must come before Subtract, and the gold is added only
    // after the gems are taken.
    if (Purse::Balance(MONEY_GEM) < kGems) {
        RuleNotice::Refuse("need_gem");
        return;
    }
    Purse::Subtract(MONEY_GEM, kGems);
    Purse::Add(MONEY_GOLD, kGold);
    Ports::Play().Get().UpdateGem();
    Ports::Play().Get().UpdateOrb();
    Ports::Shop().Get().RedrawShopList();
}
