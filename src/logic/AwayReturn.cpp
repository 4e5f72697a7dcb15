#include "logic/AwayReturn.h"

#include <cstdio>
#include <ctime>

#include "common/QuillCommon.h"
#include "engine/Clock.h"
#include "engine/StoreCommit.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/Heartbeat.h"
#include "logic/ShopManager.h"
#include "store/records/GameLogicData.h"
#include "store/records/ShopData.h"

namespace {

void CollectPosted(const ItemList<GameRewardItem>& list, int firstNewId, bool gift,
                   std::vector<AwayEntry>& out) {
    for (const auto& item : list) {
        if (item && item->nID >= firstNewId) {
            out.push_back(
                {gift, item->nID, item->nType, item->nRewardType, item->nReward, item->msg});
        }
    }
}

const char* MoneyName(int money) {
    return money == MONEY_GOLD ? "gold" : money == MONEY_GEM ? "gem" : "silver";
}

}  // namespace

AwayResult ReturnAfterAway(int seconds, const std::function<void()>& saveAll) {
    GameHelper* helper = GameHelper::getInstance();
    CoolTimeManager* clock = CoolTimeManager::getInstance();
    GameLogicManager* logic = GameLogicManager::getInstance();
    ShopData* shop = ShopManager::getInstance()->GetData();
    GameLogicData* stage = logic->GetData();

    AwayResult result;
    result.stageBefore = stage->nNowStage;
    result.stepBefore = stage->nStateStep;
    const int firstAwayId = shop->NotGameRewardId;
    const int firstGiftId = shop->GiftRewardId;
    helper->bOfflineRewardCheck = false;

    engine::StoreCommit commit;

    // Leaving: the moment of leaving, then every record saved (which stamps the cool-times).
    // The clock stands still from here, so the measured absence is exactly `seconds` even when
    // the system clock ticks over meanwhile.
    const std::time_t leftAt = engine::WallClock::Now();
    engine::WallClock::Set(leftAt);
    clock->SaveLastPrevTime();
    if (saveAll) {
        saveAll();
    }

    engine::WallClock::Set(leftAt + seconds);

    // Back: the service answers with the device's own time, so the clock check passes.
    clock->ClockCheck(engine::WallClock::Now());
    result.seconds = clock->GetOutTimeSec();

    // The top bar's next second.
    if (Heartbeat::RunOfflineSimulation()) {
        result.simulated = true;
        result.stageReward = helper->bOfflineReward;
    }

    result.stageAfter = stage->nNowStage;
    result.stepAfter = stage->nStateStep;
    CollectPosted(shop->arNotGameRewardList, firstAwayId, false, result.posted);
    CollectPosted(shop->arGiftRewardList, firstGiftId, true, result.posted);
    if (saveAll) {
        saveAll();
    }
    result.committed = commit.Commit();
    return result;
}

std::string DescribeAwayResult(const AwayResult& r) {
    std::string out;
    out += "away: " + std::to_string(r.seconds) + " s";
    out += r.simulated ? ", offline simulation ran\n" : ", no offline simulation (under 600 s)\n";
    out += "stage before: " + std::to_string(r.stageBefore) + " step " +
           std::to_string(r.stepBefore) + "\n";
    out += "stage after: " + std::to_string(r.stageAfter) + " step " + std::to_string(r.stepAfter) +
           "\n";
    for (const AwayEntry& e : r.posted) {
        // Silver in the game's notation, gold and gems as the inbox shows them.
        const std::string amount = e.money == MONEY_GOLD || e.money == MONEY_GEM
                                       ? QuillCommon::DoubleToString(e.amount)
                                       : QuillCommon::TransNumberPostfix(e.amount);
        out += std::string("posted: ") + (e.gift ? "gift" : "away") + " #" + std::to_string(e.id) +
               " " + MoneyName(e.money) + " " + amount + " \"" + e.text + "\"\n";
    }
    if (r.posted.empty()) {
        out += "posted: nothing\n";
    }
    return out;
}
