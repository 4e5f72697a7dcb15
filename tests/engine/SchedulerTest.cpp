/*
 * Drives the scheduler through a director's ticks and checks which callbacks run, in what order
 * and at what virtual time. Most tests put timers on a node, push time forward with Tick or Run
 * and compare the strings gathered in a shared list. The time stamped into a string is read from
 * the director inside the callback, so it shows when the timer was due and not when the tick
 * ended. The last test steps two schedulers of its own with equal random draws and compares their
 * logs after every tick.
 */
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/ActionInterval.h"
#include "engine/MainThreadQueue.h"

namespace {

using namespace engine;
using enginetest::EngineTest;

class SchedulerTest : public EngineTest {
protected:
    std::vector<std::string> calls;
    std::function<void(float)> Record(const std::string& name) {
        return [this, name](float) { calls.push_back(name + "@" + Now()); };
    }
    std::string Now() const {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", director->TotalTime());
        return text;
    }
};

TEST_F(SchedulerTest, ALongTickCallsOncePerIntervalInTimeOrder) {
    auto node = AddNode();
    node->Schedule("a", 0.3f, Record("a"));
    node->Schedule("b", 0.5f, Record("b"));
    director->Tick(1.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a@0.30", "b@0.50", "a@0.60", "a@0.90", "b@1.00"}));
    calls.clear();
    Run(0.2, 0.1);  // 1.2: a is due again at exactly 1.2
    EXPECT_EQ(calls, (std::vector<std::string>{"a@1.20"}));
}

// The first call comes after the delay, not after an interval, and counts towards the 3: 0.5, 1.5,
// 2.5. So it is told that 0.5 elapsed, and the other two 1.0.
TEST_F(SchedulerTest, RepeatCountDelayAndOneShot) {
    auto node = AddNode();
    std::vector<float> elapsed;
    node->Schedule("three", 1.0f, 3, 0.5f, [&](float dt) {
        elapsed.push_back(dt);
        calls.push_back("three@" + Now());
    });
    node->ScheduleOnce("once", 2.0f, Record("once"));
    Run(10, 0.25);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"three@0.50", "three@1.50", "once@2.00", "three@2.50"}));
    EXPECT_EQ(elapsed, (std::vector<float>{0.5f, 1.0f, 1.0f}));
    EXPECT_FALSE(node->IsScheduled("three"));
    EXPECT_EQ(director->GetScheduler().Count(), 0u);
}

TEST_F(SchedulerTest, IntervalZeroRunsEveryTickWithTheTickLength) {
    auto node = AddNode();
    std::vector<float> dts;
    node->Schedule("update", 0.0f, [&](float dt) { dts.push_back(dt); });
    director->Tick(0.5);
    director->Tick(0.25);
    EXPECT_EQ(dts, (std::vector<float>{0.5f, 0.25f}));
}

// The delay ends halfway through the first tick, and the other half gives no second call. The next
// two ticks use up the count of 3, so the last tick finds nothing to run.
TEST_F(SchedulerTest, IntervalZeroAfterADelayRunsOncePerTickFromTheNextTick) {
    auto node = AddNode();
    std::vector<float> dts;
    node->Schedule("update", 0.0f, 3, 0.5f, [&](float dt) { dts.push_back(dt); });
    director->Tick(1.0);
    EXPECT_EQ(dts, (std::vector<float>{0.5f}));
    director->Tick(0.25);
    director->Tick(0.5);
    director->Tick(0.5);
    EXPECT_EQ(dts, (std::vector<float>{0.5f, 0.25f, 0.5f}));
    EXPECT_FALSE(node->IsScheduled("update"));
}

TEST_F(SchedulerTest, CallbacksMayRescheduleUnscheduleAndChainWithinOneTick) {
    auto node = AddNode();
    // Each step schedules the next, as a screen's timed steps do; one big tick runs the chain at
    // the right virtual times.
    node->ScheduleOnce("step1", 0.1f, [&](float) {
        calls.push_back("step1@" + Now());
        // step2 counts its 0.3 from the time of this callback, 0.1, so it is due at 0.4, still
        // within the same tick.
        node->ScheduleOnce("step2", 0.3f, [&](float) { calls.push_back("step2@" + Now()); });
    });
    node->Schedule("self", 0.2f, [&](float) {
        calls.push_back("self@" + Now());
        node->Unschedule("self");
    });
    node->Schedule("replaced", 0.1f, Record("old"));
    // The same key on the same node replaces the first timer, so "old" must not show up in the
    // list.
    node->Schedule("replaced", 0.7f, Record("new"));
    director->Tick(1.0);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"step1@0.10", "self@0.20", "step2@0.40", "new@0.70"}));
}

TEST_F(SchedulerTest, PauseStopsTimersAndActionsButNotInputOrPostedWork) {
    auto node = AddNode();
    node->Schedule("t", 0.5f, Record("timer"));
    node->RunAction(MoveBy::Create(1.0, {100, 0}));
    int touches = 0;
    auto listener = Make<TouchListener>();
    listener->onBegan = [&](const Touch&) { return ++touches, true; };
    node->AddTouchListener(listener);
    bool delivered = false;

    director->Tick(0.25);
    director->Pause();
    PostToMainThread([&] { delivered = true; });
    director->Tick(5.0);
    director->Tap({10, 10});
    EXPECT_TRUE(delivered);
    EXPECT_EQ(touches, 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_NEAR(node->PositionX(), 25, 1e-3);
    EXPECT_NEAR(director->TotalTime(), 0.25, 1e-9);

    director->Resume();
    director->Tick(0.25);
    EXPECT_EQ(calls, (std::vector<std::string>{"timer@0.50"}));
    EXPECT_NEAR(node->PositionX(), 50, 1e-3);
}

TEST_F(SchedulerTest, APauseRaisedByATimerStopsTheRestOfThatTick) {
    auto node = AddNode();
    node->ScheduleOnce("popup", 0.1f, [&](float) {
        calls.push_back("popup");
        director->Pause();
    });
    node->ScheduleOnce("later", 0.5f, Record("later"));
    director->Tick(1.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"popup"}));
    director->Resume();
    // A tick of 0.1 is enough although the timer was due at 0.5: the length of the tick that was
    // cut short is not lost.
    director->Tick(0.1);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SchedulerTest, TimersOfNoNodeLiveUntilUnscheduled) {
    Scheduler& scheduler = director->GetScheduler();
    auto id = scheduler.Schedule(nullptr, "global", 1.0f, Scheduler::kForever, 0.0f, Record("g"));
    Run(2.0, 0.5);
    scheduler.Unschedule(id);
    Run(2.0, 0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"g@1.00", "g@2.00"}));
}

// Timers that schedule, unschedule and replace timers, and now and then raise a pause, over
// uneven ticks; the same draws on every side, so that equal calls make equal scripts.
class TimerScript {
public:
    explicit TimerScript(bool walkEveryTick) {
        // The lambda holds a pointer to this object, so a TimerScript must stay where it was
        // built.
        timers_.shouldStop = [this] { return pause_; };
        if (walkEveryTick) {
            // A timer that runs every tick: with it the scheduler looks at every timer each tick.
            timers_.Schedule(nullptr, "walk", 0.0f, Scheduler::kForever, 0.0f, [](float) {});
        }
    }
    void Tick(double dt, int tick) {
        pause_ = false;
        if (tick % 40 == 0) {
            Make();
        }
        if (tick == 700) {
            timers_.Clear();
        }
        timers_.Update(dt);
    }
    std::vector<std::string> log;

private:
    void Make() {
        const int id = made_++;
        const bool everyTick = draws_() % 12 == 0;
        const float interval = everyTick ? 0.0f : static_cast<float>(1 + draws_() % 9) * 0.05f;
        // Timers that run every tick get 1 to 4 calls and never kForever; an endless one would
        // make the scheduler look at every timer for good. The short circuit also skips a draw for
        // them.
        const unsigned times =
            everyTick || draws_() % 4 != 0 ? 1 + draws_() % 4 : Scheduler::kForever;
        const float delay = static_cast<float>(draws_() % 3) * 0.07f;
        // There are nine names, so id 9 takes the name of id 0 and replaces that timer if it is
        // still waiting.
        timers_.Schedule(nullptr, "t" + std::to_string(id % 9), interval, times, delay,
                         [this, id](float elapsed) { Fired(id, elapsed); });
    }
    void Fired(int id, float elapsed) {
        char line[96];
        // %a writes the exact value, so a difference too small for rounded decimals still makes
        // the logs unequal.
        std::snprintf(line, sizeof line, "%d %a at %a", id, static_cast<double>(elapsed),
                      timers_.Now());
        log.push_back(line);
        // The draw is made inside the callback, so a call that is missing or out of order also
        // shifts the draws after it.
        switch (draws_() % 10) {
            case 0:
            case 1:
                Make();
                break;
            case 2:
                timers_.Unschedule(nullptr, "t" + std::to_string(draws_() % 9));
                break;
            case 3:
                pause_ = true;
                break;
            default:
                break;
        }
    }
    Scheduler timers_;
    std::mt19937 draws_{20261226};
    bool pause_ = false;
    int made_ = 0;
};

TEST_F(SchedulerTest, ATickThatSkipsTheTimersCallsWhatALookAtEachOfThemCalls) {
    // With no timer that runs every tick, a tick ending before the first timer due skips them.
    TimerScript skipping(false), walking(true);
    std::mt19937 lengths(5);
    for (int tick = 0; tick < 1400; ++tick) {
        const unsigned kind = lengths() % 20;
        const double dt = kind == 0 ? 0.0 : kind == 1 ? 0.45 : kind == 2 ? 1e-4 : 1.0 / 60.0;
        skipping.Tick(dt, tick);
        walking.Tick(dt, tick);
        ASSERT_EQ(skipping.log, walking.log) << "tick " << tick;
    }
    // Guards against a script that hardly fires, for which equal logs would mean little.
    EXPECT_GT(skipping.log.size(), 300u);
}

}  // namespace
