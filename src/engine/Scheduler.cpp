#include "engine/Scheduler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/Node.h"

namespace engine {
namespace {

// Sums of float intervals land a hair off their exact multiples (ten ticks of 0.1 s make
// 0.9999999999999999 s); a call due within this margin of the tick's end belongs to the tick.
constexpr double kTimeSlack = 1e-7;
constexpr double kNotDue = std::numeric_limits<double>::infinity();

// Intervals arrive as floats: 0.2f is 0.2000000030 as a double, which would put every call a hair
// after a tick of exactly 0.2 s. Timers take the decimal value the float was written as.
// (to_chars and from_chars write and read what "%.7g" and strtod do, without their locale and
// format parsing: every strike schedules a timer.)
double FromFloat(float value) {
    char text[32];
    if (!std::isfinite(value)) {
        std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
        return std::strtod(text, nullptr);
    }
    const auto written = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                       std::chars_format::general, 7);
    double exact = 0;
    std::from_chars(text, written.ptr, exact);
    return exact;
}

}  // namespace

// Calls due in the running tick, earliest first; ties keep the order the timers were scheduled.
// A heap over a vector of its own, so that its storage carries over from one tick to the next.
struct Scheduler::DueQueue {
    struct Due {
        double time;
        size_t order;
        Timer* timer;
        bool operator>(const Due& o) const {
            return time > o.time || (time == o.time && order > o.order);
        }
    };
    std::vector<Due> heap;

    bool empty() const { return heap.empty(); }
    const Due& top() const { return heap.front(); }
    void push(const Due& due) {
        heap.push_back(due);
        std::push_heap(heap.begin(), heap.end(), std::greater<Due>());
    }
    void pop() {
        std::pop_heap(heap.begin(), heap.end(), std::greater<Due>());
        heap.pop_back();
    }
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

Scheduler::Timer* Scheduler::Find(Node* owner, const std::string& key) {
    for (auto& timer : timers_) {
        if (!timer->dead && timer->owner == owner && timer->key == key) {
            return timer.get();
        }
    }
    return nullptr;
}

const Scheduler::Timer* Scheduler::Find(Node* owner, const std::string& key) const {
    return const_cast<Scheduler*>(this)->Find(owner, key);
}

Scheduler::TimerId Scheduler::Schedule(Node* owner, const std::string& key, float interval,
                                       unsigned times, float delay,
                                       std::function<void(float)> callback) {
    if (Timer* old = Find(owner, key)) {
        Kill(*old);
    }
    auto timer = std::make_unique<Timer>();
    timer->id = nextId_++;
    timer->owner = owner;
    timer->key = key;
    timer->interval = std::max(0.0, FromFloat(interval));
    timer->times = times;
    timer->everyTick = timer->interval <= 0 && delay <= 0;
    timer->firstDue = now_ + (delay > 0 ? FromFloat(delay) : timer->interval);
    timer->lastFire = now_;
    timer->callback = std::move(callback);
    if (times == 0) {
        timer->dead = true;
        anyDead_ = true;
    } else if (timer->everyTick) {
        ++everyTickCount_;
    } else {
        firstDue_ = std::min(firstDue_, timer->Due());
    }
    if (owner != nullptr && !timer->dead) {
        ++owner->timerCount_;
    }
    TimerId id = timer->id;
    if (due_ != nullptr && !timer->dead && !timer->everyTick &&
        timer->Due() <= tickEnd_ + kTimeSlack) {
        due_->push({timer->Due(), timers_.size(), timer.get()});
    }
    timers_.push_back(std::move(timer));
    return id;
}

void Scheduler::Kill(Timer& timer) {
    if (timer.dead) {
        return;
    }
    timer.dead = true;
    anyDead_ = true;
    if (timer.everyTick) {
        --everyTickCount_;
    }
    if (timer.owner != nullptr) {
        --timer.owner->timerCount_;
        timer.owner = nullptr;
    }
    if (!updating_) {
        Compact();
    }
}

void Scheduler::Unschedule(TimerId id) {
    for (auto& timer : timers_) {
        if (timer->id == id) {
            Kill(*timer);
            return;
        }
    }
}

void Scheduler::Unschedule(Node* owner, const std::string& key) {
    if (Timer* timer = Find(owner, key)) {
        Kill(*timer);
    }
}

void Scheduler::UnscheduleAll(Node* owner) {
    if (owner == nullptr) {
        return;
    }
    bool wasUpdating = updating_;
    updating_ = true;  // Kill must not compact under this loop
    for (auto& timer : timers_) {
        if (!timer->dead && timer->owner == owner) {
            Kill(*timer);
        }
    }
    updating_ = wasUpdating;
    Compact();
}

void Scheduler::Clear() {
    bool wasUpdating = updating_;
    updating_ = true;  // Kill must not compact under this loop
    for (auto& timer : timers_) {
        Kill(*timer);
    }
    updating_ = wasUpdating;
    Compact();
    if (!updating_) {
        now_ = 0;
    }
    firstDue_ = -kNotDue;
}

bool Scheduler::IsScheduled(Node* owner, const std::string& key) const {
    return Find(owner, key) != nullptr;
}

size_t Scheduler::Count() const {
    return std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->dead; });
}

void Scheduler::Compact() {
    if (updating_ || !anyDead_) {
        return;
    }
    std::erase_if(timers_, [](const auto& t) { return t->dead; });
    anyDead_ = false;
}

void Scheduler::Update(double dt) {
    if (dt < 0) {
        dt = 0;
    }
    const double end = now_ + dt;
    // Most ticks call nothing: no timer runs every tick, and none is due before firstDue_.
    if (everyTickCount_ == 0 && end + kTimeSlack < firstDue_) {
        now_ = end;
        Compact();
        return;
    }
    updating_ = true;

    tickEnd_ = end;
    // Taken out of the member while the tick runs (a callback's nested Update gets its own).
    std::unique_ptr<DueQueue> queue =
        spareQueue_ ? std::move(spareQueue_) : std::make_unique<DueQueue>();
    queue->heap.clear();
    DueQueue& due = *queue;
    const size_t count = timers_.size();
    double later = kNotDue;
    for (size_t i = 0; i < count; ++i) {
        Timer* timer = timers_[i].get();
        if (timer->dead) {
            continue;
        }
        if (timer->everyTick) {
            due.push({end, i, timer});
        } else if (timer->Due() <= end + kTimeSlack) {
            due.push({timer->Due(), i, timer});
        } else {
            later = std::min(later, timer->Due());
        }
    }
    // What comes due after this tick: the timers not due now, and below (and in Schedule) those
    // that this tick calls or schedules.
    firstDue_ = later;

    due_ = queue.get();
    while (!due.empty()) {
        if (shouldStop && shouldStop()) {
            // The calls left in the queue come due again in the next tick.
            firstDue_ = -kNotDue;
            break;
        }
        DueQueue::Due next = due.top();
        due.pop();
        Timer* timer = next.timer;
        if (timer->dead) {
            continue;
        }
        now_ = std::max(now_, std::min(next.time, end));
        float elapsed = static_cast<float>(timer->everyTick ? dt : now_ - timer->lastFire);
        timer->lastFire = now_;
        ++timer->fired;
        // The owner stays alive for the call even if the callback removes it.
        Ref<Node> keep(timer->owner);
        // Interval 0 after a delay means every tick from the next one on: its due time never
        // moves, so it would otherwise be called again and again within this tick.
        if (timer->interval <= 0 && !timer->everyTick) {
            timer->everyTick = true;
            ++everyTickCount_;
        }
        if (timer->fired >= timer->times) {
            // Marked before the call, so that the callback may reschedule the same key.
            Kill(*timer);
        }
        // Called in place: a timer lives on until the Compact after this loop, whatever its
        // callback unschedules, and scheduling its key again makes a new timer.
        timer->callback(elapsed);
        if (!timer->dead && !timer->everyTick) {
            if (timer->Due() <= end + kTimeSlack) {
                due.push({timer->Due(), next.order, timer});
            } else {
                firstDue_ = std::min(firstDue_, timer->Due());
            }
        }
    }

    due_ = nullptr;
    spareQueue_ = std::move(queue);
    now_ = end;
    updating_ = false;
    Compact();
}

}  // namespace engine
