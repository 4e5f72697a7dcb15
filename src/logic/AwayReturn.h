#pragma once

#include <functional>
#include <string>
#include <vector>

// A return to the game after time away, as the game itself plays it: the player leaves now (the
// moment of leaving is recorded and every record saved, as going to the background does), the
// wall clock moves on, the game comes back and the platform service confirms the device time
// (cool-times catch up, the time away is measured, the daily check runs), and the top bar's next
// second runs the offline simulation when the absence asked for one (600 seconds or more).
//
// The wall clock is left standing at the moment of return.
//
// The whole return is one commit of the store (engine::StoreCommit): the moment of leaving, the
// clock check, the offline simulation and its inbox entries reach the store together or not at
// all, so a crash or a failed write can never leave a reward in the inbox with the stage and the
// clock as before (the next return would pay it again).
//
// The records must already be loaded (GameApplication::InitSetting). The simulation request that
// every launch raises is taken as already served: only this absence is simulated, so the result
// does not depend on when the records were last written.
struct AwayEntry {
    bool gift = false;  // gift list (true) or away list
    int id = 0;
    int type = 0;   // GIFT_TYPE
    int money = 0;  // MONEY_TYPE
    double amount = 0;
    std::string text;
};

struct AwayResult {
    int seconds = 0;           // time away measured by the clock check
    bool simulated = false;    // the offline simulation ran
    bool stageReward = false;  // it posted stage progress (the inbox would open on its tab 2)
    int stageBefore = 0, stepBefore = 0;
    int stageAfter = 0, stepAfter = 0;
    std::vector<AwayEntry> posted;  // every inbox entry posted meanwhile, in posting order
    // The return reached the store. When false the store still holds the game from before the
    // return (the records in memory hold its result).
    bool committed = false;
};

// The longest absence accepted (ten years); the saved clock stamps are 32-bit seconds.
constexpr long long kMaxAwaySeconds = 10LL * 365 * 24 * 3600;

// `saveAll` saves every record (GameApplication::SaveDataAll); it runs when the player leaves and
// again at the end to keep the result, both inside the return's one commit.
AwayResult ReturnAfterAway(int seconds, const std::function<void()>& saveAll);

// Lines for people: the stages before and after, then one line per posted entry.
std::string DescribeAwayResult(const AwayResult& result);
