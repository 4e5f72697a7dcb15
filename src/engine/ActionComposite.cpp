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

std::vector<Ref<Action>> WithoutNulls(std::vector<Ref<Action>> actions) {
    std::erase_if(actions, [](const Ref<Action>& a) { return !a; });
    return actions;
}

void ForgetRootIn(const std::vector<Ref<Action>>& parts, const Action* root) {
    for (const auto& part : parts) {
        part->ForgetRoot(root);
    }
}

void ForgetRootIn(const Ref<Action>& part, const Action* root) {
    if (part) {
        part->ForgetRoot(root);
    }
}

// A repeat forever of something that takes no time would spin without end in one step.
constexpr int kMaxRoundsPerStep = 100000;

}  // namespace

// --- Sequence

Sequence::~Sequence() {
    ForgetRootIn(actions_, this);
}

void Sequence::ForgetRoot(const Action* root) {
    Action::ForgetRoot(root);
    ForgetRootIn(actions_, root);
}

Ref<Sequence> Sequence::Create(std::vector<Ref<Action>> actions) {
    return Make<Sequence>(std::move(actions));
}

Sequence::Sequence(std::vector<Ref<Action>> actions)
    : Action(0), actions_(WithoutNulls(std::move(actions))) {
    duration_ = SumOf(actions_);
}

void Sequence::OnStart() {
    index_ = 0;
    currentStarted_ = false;
}

double Sequence::Advance(double dt) {
    elapsed_ += dt;
    double remaining = dt;
    Action* root = root_ != nullptr ? root_ : this;
    while (index_ < actions_.size()) {
        // Owned by this sequence, which its node's action list keeps alive for the step.
        Action* current = actions_[index_].get();
        if (!currentStarted_) {
            current->Start(target_, root);
            currentStarted_ = true;
        }
        double left = current->Step(remaining);
        if (!Alive() || left < 0) {
            return -1;
        }
        remaining = left;
        ++index_;
        currentStarted_ = false;
    }
    return remaining;
}

void Sequence::Update(double t) {
    double goal = t * duration_;
    if (goal > elapsed_) {
        Advance(goal - elapsed_);
    }
}

// --- Spawn

Spawn::~Spawn() {
    ForgetRootIn(actions_, this);
}

void Spawn::ForgetRoot(const Action* root) {
    Action::ForgetRoot(root);
    ForgetRootIn(actions_, root);
}

Ref<Spawn> Spawn::Create(std::vector<Ref<Action>> actions) {
    return Make<Spawn>(std::move(actions));
}

Spawn::Spawn(std::vector<Ref<Action>> actions)
    : Action(0), actions_(WithoutNulls(std::move(actions))) {
    duration_ = MaxOf(actions_);
}

void Spawn::OnStart() {
    Action* root = root_ != nullptr ? root_ : this;
    for (auto& action : actions_) {
        action->Start(target_, root);
        if (!Alive()) {
            return;
        }
    }
}

double Spawn::Advance(double dt) {
    elapsed_ += dt;
    bool allDone = true;
    double left = dt;
    for (size_t i = 0; i < actions_.size(); ++i) {
        Action* action = actions_[i].get();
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

void Spawn::Update(double t) {
    double goal = t * duration_;
    if (goal > elapsed_) {
        Advance(goal - elapsed_);
    }
}

// --- Repeat

Repeat::~Repeat() {
    ForgetRootIn(action_, this);
}

void Repeat::ForgetRoot(const Action* root) {
    Action::ForgetRoot(root);
    ForgetRootIn(action_, root);
}

Ref<Repeat> Repeat::Create(Ref<Action> action, unsigned times) {
    return Make<Repeat>(std::move(action), times);
}

Repeat::Repeat(Ref<Action> action, unsigned times)
    : Action(0), action_(std::move(action)), times_(action_ ? times : 0) {
    duration_ = action_ ? action_->Duration() * times_ : 0;
}

void Repeat::OnStart() {
    count_ = 0;
    currentStarted_ = false;
}

double Repeat::Advance(double dt) {
    elapsed_ += dt;
    double remaining = dt;
    Action* root = root_ != nullptr ? root_ : this;
    while (count_ < times_) {
        if (!currentStarted_) {
            action_->Start(target_, root);
            currentStarted_ = true;
        }
        double left = action_->Step(remaining);
        if (!Alive() || left < 0) {
            return -1;
        }
        remaining = left;
        ++count_;
        currentStarted_ = false;
    }
    return remaining;
}

void Repeat::Update(double t) {
    double goal = t * duration_;
    if (goal > elapsed_) {
        Advance(goal - elapsed_);
    }
}

// --- RepeatForever

RepeatForever::~RepeatForever() {
    ForgetRootIn(action_, this);
}

void RepeatForever::ForgetRoot(const Action* root) {
    Action::ForgetRoot(root);
    ForgetRootIn(action_, root);
}

Ref<RepeatForever> RepeatForever::Create(Ref<Action> action) {
    return Make<RepeatForever>(std::move(action));
}

RepeatForever::RepeatForever(Ref<Action> action) : Action(kInfinite), action_(std::move(action)) {}

void RepeatForever::OnStart() {
    currentStarted_ = false;
}

double RepeatForever::Advance(double dt) {
    if (!action_) {
        return -1;
    }
    double remaining = dt;
    Action* root = root_ != nullptr ? root_ : this;
    for (int round = 0; round < kMaxRoundsPerStep; ++round) {
        if (!currentStarted_) {
            action_->Start(target_, root);
            currentStarted_ = true;
        }
        double left = action_->Step(remaining);
        if (!Alive() || left < 0) {
            return -1;
        }
        currentStarted_ = false;
        if (action_->Duration() <= 0) {
            break;
        }
        remaining = left;
    }
    return -1;
}

}  // namespace engine
