/*
 * Runs inner actions in order, side by side or over and over, handing unused step time on to
 * whatever runs next. A composite's Advance takes a time step and steps its parts, which report
 * the time they left over, or a negative number while they still run. Its own result follows the
 * same convention, so composites nest. Beside this full step there is a steady one: StepSteadily
 * has PlanSteadySteps collect the running parts into steps_, and later ticks reuse that plan while
 * it stays ready.
 */
#include "engine/ActionComposite.h"

#include <algorithm>

namespace engine {
namespace {

double SumOf(const std::vector<Ref<Action>>& actions) {
    double sum = 0;
    for (const auto& a : actions) {
        sum += a->Duration();
    }
    return sum;
}

double MaxOf(const std::vector<Ref<Action>>& actions) {
    double longest = 0;
    for (const auto& a : actions) {
        longest = std::max(longest, a->Duration());
    }
    return longest;
}

// Lets the loops over parts_ dereference each part without a null check.
std::vector<Ref<Action>> WithoutNulls(std::vector<Ref<Action>> actions) {
    std::erase_if(actions, [](const Ref<Action>& a) { return !a; });
    return actions;
}

// A null action gives an empty list, which Repeat and RepeatForever test before they touch
// parts_[0].
std::vector<Ref<Action>> PartsOf(Ref<Action> action) {
    std::vector<Ref<Action>> parts;
    if (action) {
        parts.push_back(std::move(action));
    }
    return parts;
}

// A repeat forever of something that takes no time would spin without end in one step.
constexpr int kMaxRoundsPerStep = 100000;

}  // namespace

// --- CompositeAction

CompositeAction::CompositeAction(double duration, std::vector<Ref<Action>> parts)
    : Action(duration), parts_(WithoutNulls(std::move(parts))) {
    // ActionManager steps a ready plan straight through this pointer, without calling
    // StepSteadily. It points into this object, so it is good only as long as the composite lives.
    steadyPlan_ = &steps_;
}

CompositeAction::~CompositeAction() {
    for (const auto& part : parts_) {
        part->ForgetRoot(this);
    }
}

void CompositeAction::ForgetRoot(const Action* root) {
    Action::ForgetRoot(root);
    for (const auto& part : parts_) {
        part->ForgetRoot(root);
    }
}

// Turns progress into a time step, forward only. With a duration of 2 and 0.4 already elapsed, t =
// 0.5 gives a goal of 1.0 and advances by 0.6. A curve that turns back yields a goal below
// elapsed_ and is ignored, since parts cannot be run in reverse.
void CompositeAction::AdvanceTo(double t) {
    double goal = t * duration_;
    if (goal > elapsed_) {
        Advance(goal - elapsed_);
    }
}

bool CompositeAction::StepSteadily(double dt) {
    if (plan_ == Plan::Stale) {
        // A planning attempt that failed midway may have left entries behind, so the plan is
        // emptied first.
        steps_.Clear();
        plan_ = !IsDone() && PlanSteadySteps(steps_) ? Plan::Ready : Plan::None;
    }
    return plan_ == Plan::Ready && steps_.Take(dt);
}

bool CompositeAction::RunPart(Action* part, bool& started, double& remaining) {
    if (!started) {
        part->Start(target_, Root());
        started = true;
    }
    double left = part->Step(remaining);
    // The step may have called out and stopped this action, so Alive() is checked before the
    // result is used. On this path `started` stays true, and the next call goes on with the same
    // part.
    if (!Alive() || left < 0) {
        return false;
    }
    remaining = left;
    // Cleared so that the next part, or the next round of the same one, gets its own Start.
    started = false;
    return true;
}

// --- Sequence

Ref<Sequence> Sequence::Create(std::vector<Ref<Action>> actions) {
    return Make<Sequence>(std::move(actions));
}

Sequence::Sequence(std::vector<Ref<Action>> actions) : CompositeAction(0, std::move(actions)) {
    // Summed here rather than passed to the base, because the list has its nulls removed only once
    // the base is built.
    duration_ = SumOf(parts_);
}

void Sequence::OnStart() {
    index_ = 0;
    currentStarted_ = false;
}

// With parts of 0.3 and 0.5 and a dt of 0.4, the first part leaves about 0.1, which the second one
// is started with and runs on, so the result is -1. Once all parts have ended, the unused time is
// returned.
double Sequence::Advance(double dt) {
    elapsed_ += dt;
    double remaining = dt;
    while (index_ < parts_.size()) {
        // Owned by this sequence, which its node's action list keeps alive for the step.
        if (!RunPart(parts_[index_].get(), currentStarted_, remaining)) {
            return -1;
        }
        ++index_;
    }
    return remaining;
}

bool Sequence::PlanSteadySteps(SteadyPlan& plan) {
    // Between parts (the next one starts with the next step) the step is not a steady one.
    if (index_ >= parts_.size() || !currentStarted_) {
        return false;
    }
    if (!plan.AddCounted(this)) {
        return false;
    }
    // Only the current part goes into the plan; the ones after it have not been started.
    return parts_[index_]->PlanSteadySteps(plan);
}

// --- Spawn

Ref<Spawn> Spawn::Create(std::vector<Ref<Action>> actions) {
    return Make<Spawn>(std::move(actions));
}

Spawn::Spawn(std::vector<Ref<Action>> actions) : CompositeAction(0, std::move(actions)) {
    duration_ = MaxOf(parts_);
}

void Spawn::OnStart() {
    for (auto& action : parts_) {
        action->Start(target_, Root());
        // Starting a part may stop the spawn; the remaining parts must then stay unstarted.
        if (!Alive()) {
            return;
        }
    }
}

// Each unfinished part gets the whole dt, and the smallest leftover belongs to the part that ended
// last. Parts of 0.2 and 0.5 stepped by 1 leave 0.8 and 0.5, so 0.5 is returned. An empty spawn
// hands back all of dt.
double Spawn::Advance(double dt) {
    elapsed_ += dt;
    bool allDone = true;
    double left = dt;
    for (size_t i = 0; i < parts_.size(); ++i) {
        Action* action = parts_[i].get();
        if (action->IsDone()) {
            continue;
        }
        double l = action->Step(dt);
        if (!Alive()) {
            return -1;
        }
        if (l < 0) {
            allDone = false;
        } else {
            left = std::min(left, l);
        }
    }
    return allDone ? left : -1;
}

bool Spawn::PlanSteadySteps(SteadyPlan& plan) {
    if (!plan.AddCounted(this)) {
        return false;
    }
    const int before = plan.LeafCount();
    for (const auto& action : parts_) {
        if (!action->IsDone() && !action->PlanSteadySteps(plan)) {
            return false;
        }
    }
    // With every part done the next step ends the spawn.
    return plan.LeafCount() > before;
}

// --- Repeat

Ref<Repeat> Repeat::Create(Ref<Action> action, unsigned times) {
    return Make<Repeat>(std::move(action), times);
}

// With no part, times_ becomes 0, so the loop in Advance never reaches parts_[0]. The base is
// built before times_, which makes parts_ ready to test here.
Repeat::Repeat(Ref<Action> action, unsigned times)
    : CompositeAction(0, PartsOf(std::move(action))), times_(parts_.empty() ? 0 : times) {
    duration_ = parts_.empty() ? 0 : parts_[0]->Duration() * times_;
}

void Repeat::OnStart() {
    count_ = 0;
    currentStarted_ = false;
}

// A part of 0.2 stepped by 0.5 completes two rounds and begins a third with about 0.1; count_
// holds finished rounds only.
double Repeat::Advance(double dt) {
    elapsed_ += dt;
    double remaining = dt;
    while (count_ < times_) {
        if (!RunPart(parts_[0].get(), currentStarted_, remaining)) {
            return -1;
        }
        ++count_;
    }
    return remaining;
}

bool Repeat::PlanSteadySteps(SteadyPlan& plan) {
    if (count_ >= times_ || !currentStarted_) {
        return false;
    }
    if (!plan.AddCounted(this)) {
        return false;
    }
    return parts_[0]->PlanSteadySteps(plan);
}

// --- RepeatForever

Ref<RepeatForever> RepeatForever::Create(Ref<Action> action) {
    return Make<RepeatForever>(std::move(action));
}

RepeatForever::RepeatForever(Ref<Action> action)
    : CompositeAction(kInfinite, PartsOf(std::move(action))) {}

void RepeatForever::OnStart() {
    currentStarted_ = false;
}

double RepeatForever::Advance(double dt) {
    if (parts_.empty()) {
        return -1;
    }
    Action* action = parts_[0].get();
    double remaining = dt;
    for (int round = 0; round < kMaxRoundsPerStep; ++round) {
        if (!RunPart(action, currentStarted_, remaining) || action->Duration() <= 0) {
            break;
        }
    }
    return -1;
}

// Its step counts no time of its own: only its part's steps.
bool RepeatForever::PlanSteadySteps(SteadyPlan& plan) {
    // A part of no duration that has finished its round leaves currentStarted_ false, so its next
    // round needs a full step.
    if (parts_.empty() || !currentStarted_) {
        return false;
    }
    return parts_[0]->PlanSteadySteps(plan);
}

}  // namespace engine
