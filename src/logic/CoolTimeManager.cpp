/*
 * Counts named waiting periods in whole seconds, by a one-second tick during play and by
 * wall-clock stamps over an absence. ClockCheck ties the parts together: it refuses a device clock
 * that is too far off, then adds the absence to the running periods, measures the gap and checks
 * the day. GetTimeGap moves the record's stamp to now, so a second call at the same moment
 * measures 0.
 */
#include "logic/CoolTimeManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "common/Saturating.h"
#include "engine/Clock.h"
#include "logic/GameHelper.h"
#include "logic/TreasureManager.h"
#include "store/records/CoolTimeData.h"

namespace {

// An absence this long raises the offline simulation and the inbox.
constexpr int kOfflineRewardGap = 600;

int NowSeconds() {
    return static_cast<int>(engine::WallClock::Now());
}

// A finished period is left out of both the tick and the catch-up until StartCoolTime clears its
// done flag.
bool IsRunning(const CoolTimeItem& item) {
    return item.bEnableCoolTime && !item.bCoolTimeDone;
}

}  // namespace

CoolTimeManager* CoolTimeManager::getInstance() {
    static CoolTimeManager* instance = new CoolTimeManager();
    return instance;
}

CoolTimeManager::CoolTimeManager() = default;
CoolTimeManager::~CoolTimeManager() = default;

CoolTimeData* CoolTimeManager::GetData() {
    return record_.get();
}

void CoolTimeManager::ReplaceData(std::unique_ptr<CoolTimeData> record) {
    record_ = std::move(record);
}

void CoolTimeManager::ResetTransient() {}

CoolTimeItem* CoolTimeManager::GetCoolTimeItem(const std::string& id) {
    if (!record_) {
        return nullptr;
    }
    for (const auto& item : record_->arCoolTimeList) {
        if (item && item->CoolTime_id == id) {
            return item.get();
        }
    }
    return nullptr;
}

void CoolTimeManager::StartCoolTime(const std::string& id) {
    CoolTimeItem* item = GetCoolTimeItem(id);
    if (!item) {
        return;
    }
    item->nNowCoolTimeSec = 0;
    item->bEnableCoolTime = true;
    item->nLastPrevCoolTimeSec = 0;
    item->bAdjustCoolTime = false;
    item->bCoolTimeDone = false;
    // AdjustCoolTime measures from this stamp; with an older one, time from before the start would
    // count as elapsed.
    item->nLastPrevCoolTime = NowSeconds();
}

bool CoolTimeManager::CheckCoolTimeDone(const std::string& id) {
    CoolTimeItem* item = GetCoolTimeItem(id);
    return item ? item->bCoolTimeDone : false;
}

int CoolTimeManager::GetRemainCoolTimeGap(const std::string& id) {
    CoolTimeItem* item = GetCoolTimeItem(id);
    return item ? item->nCoolTime - item->nNowCoolTimeSec : 0;
}

std::string CoolTimeManager::GetRemainCoolTimeStr(const std::string& id) {
    CoolTimeItem* item = GetCoolTimeItem(id);
    int left = GetRemainCoolTimeGap(id);
    // Nothing left means the next period is the whole one. A negative gap (only a damaged save
    // can hold more elapsed seconds than the period) reads the same way rather than as "0-5".
    if (left <= 0 && item) {
        left = item->nCoolTime;
    }
    if (left < 0) {
        left = 0;
    }
    // 3725 seconds left read as 01:02:05, and 125 seconds as 02:05.
    const int hours = left / 3600;
    const int minutes = (left / 60) % 60;
    const int seconds = left % 60;
    char text[48];
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, seconds);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d", minutes, seconds);
    }
    return text;
}

void CoolTimeManager::ControllCoolTime(float /*dt*/) {
    if (!record_) {
        return;
    }
    for (const auto& item : record_->arCoolTimeList) {
        if (!item || !IsRunning(*item)) {
            continue;
        }
        // Finished items were skipped above, so this is a count at or past its period without the
        // done flag; it starts over at 1.
        if (item->nNowCoolTimeSec >= item->nCoolTime) {
            item->nNowCoolTimeSec = 1;
        } else {
            item->nNowCoolTimeSec = SaturatingAdd(item->nNowCoolTimeSec, 1);
        }
        // With a period of 60, the tick that takes the count from 59 to 60 finishes it.
        if (item->nCoolTime - item->nNowCoolTimeSec <= 0) {
            item->bCoolTimeDone = true;
            if (item->bAdjustCoolTime) {
                item->bAdjustCoolTime = false;
                item->nAdjustDelayCoolTime = item->nCoolTime;
            }
        }
    }
}

void CoolTimeManager::AdjustCoolTime() {
    if (!record_) {
        return;
    }
    // Kept in 64 bits so that the differences and sums below cannot overflow an int.
    const std::int64_t now = engine::WallClock::Now();
    for (const auto& item : record_->arCoolTimeList) {
        if (!item || !IsRunning(*item)) {
            continue;
        }
        const std::int64_t away = now - item->nLastPrevCoolTime;
        if (away < 0) {
            // The clock runs behind the stamp: count on only through the tick.
            item->bAdjustCoolTime = true;
            item->nAdjustDelayCoolTime = static_cast<int>(-away);
            continue;
        }
        const std::int64_t elapsed = item->nNowCoolTimeSec + away;
        // With a period of 100, 30 seconds counted and 250 away, elapsed is 280: the item is done
        // and keeps 80. Several whole periods still finish it only once.
        if (elapsed >= item->nCoolTime) {
            item->bCoolTimeDone = true;
            // A period of 0 (only a damaged save holds one) has no remainder to keep.
            item->nNowCoolTimeSec =
                item->nCoolTime > 0 ? static_cast<int>(elapsed % item->nCoolTime) : 0;
        } else {
            item->nNowCoolTimeSec = static_cast<int>(elapsed);
        }
    }
}

void CoolTimeManager::SaveLastPrevTime() {
    if (record_) {
        record_->nLastPrevTime = NowSeconds();
    }
}

int CoolTimeManager::GetTimeGap() {
    if (!record_) {
        return 0;
    }
    const int now = NowSeconds();
    // Widened: a damaged save may hold any 32-bit stamp, and the difference must not overflow.
    const std::int64_t wide = std::int64_t{now} - record_->nLastPrevTime;
    int gap = static_cast<int>(std::clamp<std::int64_t>(wide, 0, INT32_MAX));
    // The stamp moves whatever the gap was, so the next measurement starts from this moment.
    record_->nLastPrevTime = now;
    if (gap >= kOfflineRewardGap) {
        GameHelper::getInstance()->bOfflineRewardCheck = true;
    }
    if (TreasureManager::getInstance()->GetTreasureVal("NOT_GAME_GOLD") != 0) {
        record_->nOutGameTime = static_cast<int>(
            std::min<std::int64_t>(std::int64_t{record_->nOutGameTime} + gap, INT32_MAX));
    }
    // Replaced at each measurement, while nOutGameTime above builds up until GetOutTime takes
    // whole hours out of it.
    record_->nOutGameTimeR = gap;
    return gap;
}

int CoolTimeManager::GetOutTimeSec() {
    return record_ ? record_->nOutGameTimeR : 0;
}

int CoolTimeManager::GetOutTime() {
    if (!record_) {
        return 0;
    }
    // 7500 seconds give 2 hours and leave 300. Reading takes the hours out, so a second call right
    // after returns 0.
    const int hours = record_->nOutGameTime / 3600;
    record_->nOutGameTime %= 3600;
    return hours;
}

bool CoolTimeManager::ClockCheck(std::int64_t serverSeconds) {
    // The difference counts in both directions: 1199 seconds ahead or behind still pass, 1200 do
    // not.
    std::int64_t skew = serverSeconds - static_cast<std::int64_t>(engine::WallClock::Now());
    if (skew < 0) {
        skew = -skew;
    }
    if (skew > kClockTolerance) {
        return false;
    }
    AdjustCoolTime();
    // The result can be dropped: the gap stays readable through GetOutTimeSec, and a long one has
    // raised bOfflineRewardCheck.
    GetTimeGap();
    GameHelper::getInstance()->CheckDay();
    return true;
}

void CoolTimeManager::CountPlaySecond() {
    if (!record_) {
        return;
    }
    record_->nInGameTime = SaturatingAdd(record_->nInGameTime, 1);
    record_->nPlayTime = SaturatingAdd(record_->nPlayTime, 1);
    // The tick that reaches 3600 pays and resets the count, so the next payment is another 3600
    // ticks away. nPlayTime is not reset.
    if (record_->nInGameTime >= 3600) {
        TreasureManager::getInstance()->GiveHourlyPlayReward();
        record_->nInGameTime = 0;
    }
}
