#include "engine/Action.h"

#include <algorithm>

namespace engine {
namespace {

// Float sums of tick lengths land a hair short of exact durations; within this margin the action
// counts as finished (see also Scheduler).
constexpr double kTimeSlack = 1e-9;

}  // namespace

void Action::Start(Node* target, Action* root) {
    target_ = target;
    root_ = root == this ? nullptr : root;
    elapsed_ = 0;
    done_ = false;
    if (root_ == nullptr) {
        stopped_ = false;
    }
    OnStart();
}

void Action::ForgetRoot(const Action* root) {
    if (root_ == root) {
        root_ = nullptr;
        stopped_ = true;
    }
}

double Action::Advance(double dt) {
    elapsed_ += dt;
    if (duration_ <= 0 || elapsed_ >= duration_ - kTimeSlack) {
        Update(1.0);
        return std::max(0.0, elapsed_ - duration_);
    }
    Update(elapsed_ / duration_);
    return -1;
}

}  // namespace engine
