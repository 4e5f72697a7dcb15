/*
 * Keeps an action's clock: Start resets it, then each step adds dt and passes the elapsed share of
 * the duration to Update.
 */
#include "engine/Action.h"

#include <algorithm>

namespace engine {

void Action::Start(Node* target, Action* root) {
    target_ = target;
    root_ = root == this ? nullptr : root;
    elapsed_ = 0;
    state_.done = false;
    if (root_ == nullptr) {
        state_.stopped = false;
    }
    PlanChanged();
    OnStart();
}

void Action::ForgetRoot(const Action* root) {
    if (root_ == root) {
        root_ = nullptr;
        state_.stopped = true;
    }
}

double Action::Advance(double dt) {
    elapsed_ += dt;
    if (duration_ <= 0 || elapsed_ >= duration_ - kTimeSlack) {
        Update(1.0);
        // With duration 0.5, elapsed 0.4 and dt 0.3, this returns about 0.2. The clamp matters
        // within kTimeSlack, where a negative result would read as still running.
        return std::max(0.0, elapsed_ - duration_);
    }
    Update(elapsed_ / duration_);
    return -1;
}

bool Action::StepSteadily(double dt) {
    if (state_.done || !onlyTarget_ || EndsWithin(dt)) {
        return false;
    }
    elapsed_ += dt;
    Update(elapsed_ / duration_);
    return true;
}

bool Action::PlanSteadySteps(SteadyPlan& plan) {
    if (state_.done || !onlyTarget_) {
        return false;
    }
    return plan.AddLeaf(this);
}

}  // namespace engine
