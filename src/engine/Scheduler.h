#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Node;

// Timers on virtual time. Time moves only by Update(dt), which the Director calls once per tick
// while not paused.
//
// Timing of a timer made with (interval, times, delay): the first call comes `delay` seconds after
// scheduling when delay > 0, otherwise one `interval` after; then one call every `interval`, until
// it has been called `times` times (kForever: until unscheduled). A tick that spans several
// intervals calls the timer once per interval; the calls of all timers in one tick come in order
// of their due times (equal times: in scheduling order). An interval of 0 calls once per tick
// (with a delay: the delayed call, then once per tick from the next tick on). The callback receives
// the time since its previous call (the interval, or the tick's length for interval 0).
//
// A timer owned by a node dies when the node is removed or destroyed. A timer scheduled by a
// callback counts from that callback's due time, so it may come due later in the same tick
// (except interval-0 timers, which start with the next tick).
class Scheduler {
public:
    using TimerId = std::uint64_t;
    static constexpr unsigned kForever = std::numeric_limits<unsigned>::max();

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // `owner` may be nullptr (a timer of no node). Scheduling an existing (owner, key) replaces
    // that timer.
    TimerId Schedule(Node* owner, const std::string& key, float interval, unsigned times,
                     float delay, std::function<void(float)> callback);
    TimerId ScheduleOnce(Node* owner, const std::string& key, float delay,
                         std::function<void(float)> callback) {
        return Schedule(owner, key, 0.0f, 1, delay, std::move(callback));
    }

    void Unschedule(TimerId id);
    void Unschedule(Node* owner, const std::string& key);
    void UnscheduleAll(Node* owner);
    // Drops every timer and starts virtual time again at 0 (tests, Director reset).
    void Clear();
    bool IsScheduled(Node* owner, const std::string& key) const;
    size_t Count() const;

    void Update(double dt);
    double Now() const { return now_; }

    // Set by the Director: asked between calls so that a pause raised by a timer stops the
    // remaining calls of that tick.
    std::function<bool()> shouldStop;

private:
    struct Timer {
        TimerId id = 0;
        Node* owner = nullptr;
        std::string key;
        double interval = 0;
        double firstDue = 0;  // absolute virtual time of the first call
        unsigned times = kForever;
        unsigned fired = 0;
        double lastFire = 0;
        bool everyTick = false;
        bool dead = false;
        std::function<void(float)> callback;
        double Due() const { return firstDue + interval * fired; }
    };

    Timer* Find(Node* owner, const std::string& key);
    const Timer* Find(Node* owner, const std::string& key) const;
    void Kill(Timer& timer);
    void Compact();

    std::vector<std::unique_ptr<Timer>> timers_;
    double now_ = 0;
    TimerId nextId_ = 1;
    bool updating_ = false;
    bool anyDead_ = false;  // a dead timer waits for Compact
    // Timers that run every tick, and a time before which no other timer is due (a bound: a
    // timer unscheduled since may have been the one due then). A tick that ends before it with
    // none of the first calls nothing and skips the walk through the timers.
    int everyTickCount_ = 0;
    double firstDue_ = -std::numeric_limits<double>::infinity();
    double tickEnd_ = 0;
    // The calls still due in the running Update (Scheduler.cpp), and the storage a tick's queue
    // takes over from the tick before, so that a tick allocates nothing.
    struct DueQueue;
    DueQueue* due_ = nullptr;
    std::unique_ptr<DueQueue> spareQueue_;
};

}  // namespace engine
