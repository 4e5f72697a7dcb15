#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CoolTimeData;
class CoolTimeItem;

// The named waiting periods of the game (cool-times) and the wall-clock bookkeeping around them:
// time away, time played and the offline seconds that earn the offline gold. All state lives in
// the saved record "C_D"; the manager only applies the rules to it.
//
// Cool-times keep running while the game is closed: the clock check (after the platform service
// confirmed the device clock) calls AdjustCoolTime and then GetTimeGap.
class CoolTimeManager {
public:
    static CoolTimeManager* getInstance();

    CoolTimeData* GetData();
    void ReplaceData(std::unique_ptr<CoolTimeData> record);
    // The manager keeps nothing besides the record.
    void ResetTransient();

    // The item with that id (first in list order), or nullptr.
    CoolTimeItem* GetCoolTimeItem(const std::string& id);
    // Restarts the period from 0 in any state; the adjust delay is kept.
    void StartCoolTime(const std::string& id);
    // True once the period has run out (and for a period never started); false for an unknown id.
    bool CheckCoolTimeDone(const std::string& id);
    // Period length minus elapsed seconds, not clamped; 0 for an unknown id.
    int GetRemainCoolTimeGap(const std::string& id);
    // "hh:mm:ss" from one hour up, else "mm:ss"; a period with nothing left shows its full length.
    std::string GetRemainCoolTimeStr(const std::string& id);
    // The one-second tick. Every call counts as one second whatever `dt` says.
    void ControllCoolTime(float dt);
    // Adds the wall-clock seconds since each running item's last stamp.
    void AdjustCoolTime();
    // "nLastPrevTime" = now (going to the background).
    void SaveLastPrevTime();
    // Seconds away since "nLastPrevTime" (negative counts as 0); raises the offline-reward check
    // from 600 seconds on and counts the gap toward the offline gold while "NOT_GAME_GOLD" is
    // owned.
    int GetTimeGap();
    // "nOutGameTimeR": the gap the last clock check measured.
    int GetOutTimeSec();
    // Whole hours taken out of "nOutGameTime"; the remainder stays for the next time away.
    int GetOutTime();

    // One second of play (the top bar's tick, not while a rewarded video plays): "nInGameTime" and
    // "nPlayTime" + 1; each full hour of "nInGameTime" pays the hourly treasure gifts
    // (TreasureManager::GiveHourlyPlayReward) and starts the hour again.
    void CountPlaySecond();

    // The device clock may differ this much from the platform service's time and still count.
    static constexpr int kClockTolerance = 1199;
    // The clock check of a server-time answer: when the device clock is within kClockTolerance
    // seconds of `serverSeconds`, the cool-times catch up (AdjustCoolTime), the time away is
    // measured (GetTimeGap) and the day is checked (GameHelper::CheckDay), and the result is true.
    // Off by more, nothing advances and the result is false (the caller reports the abuse).
    bool ClockCheck(std::int64_t serverSeconds);

private:
    CoolTimeManager();
    ~CoolTimeManager();
    CoolTimeManager(const CoolTimeManager&) = delete;
    CoolTimeManager& operator=(const CoolTimeManager&) = delete;

    std::unique_ptr<CoolTimeData> record_;
};
