#include "engine/ActionManager.h"

#include <algorithm>

#include "engine/Action.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace engine {

void ActionManager::Add(Node* target, Ref<Action> action) {
    if (target == nullptr || !action) {
        return;
    }
    if (action->target_ != nullptr && !action->state_.done && !action->IsStopped()) {
        LogWarning("RunAction: the action is already running; an action object runs on one node");
        return;
    }
    if (!updating_) {
        std::erase_if(target->actions_,
                      [](const Ref<Action>& a) { return a->state_.done || a->IsStopped(); });
    }
    action->Start(target, action.get());
    // Start may have done nothing more than bind; the first real step comes later.
    action->state_.pending = tickOpen_;
    if (tickOpen_) {
        pending_.push_back(action);
    }
    target->actions_.push_back(std::move(action));
    if (target->actionSlot_ < 0) {
        target->actionSlot_ = static_cast<std::ptrdiff_t>(nodes_.size());
        nodes_.push_back(target);
    }
}

void ActionManager::Remove(Node* target, Action* action) {
    if (target == nullptr || action == nullptr) {
        return;
    }
    auto& actions = target->actions_;
    auto it = std::find_if(actions.begin(), actions.end(),
                           [action](const Ref<Action>& a) { return a.get() == action; });
    if (it == actions.end()) {
        return;
    }
    action->Stop();
    if (!updating_) {
        actions.erase(it);
        if (actions.empty()) {
            DropNode(target);
        }
    }
}

void ActionManager::RemoveAll(Node* target) {
    if (target == nullptr) {
        return;
    }
    for (auto& action : target->actions_) {
        action->Stop();
    }
    // While stepping, the vector may be the one being walked: leave the stopped actions in it.
    // The node leaves the list at once either way, because it may be destroyed right after.
    if (!updating_) {
        target->actions_.clear();
    }
    DropNode(target);
}

void ActionManager::DropNode(Node* node) {
    if (node->actionSlot_ >= 0) {
        nodes_[static_cast<size_t>(node->actionSlot_)] = nullptr;
        node->actionSlot_ = -1;
        holes_ = true;
    }
    if (!updating_) {
        Compact();
    }
}

void ActionManager::Compact() {
    if (!holes_) {
        return;
    }
    size_t out = 0;
    for (size_t i = 0; i < nodes_.size(); ++i) {
        if (Node* node = nodes_[i]) {
            node->actionSlot_ = static_cast<std::ptrdiff_t>(out);
            nodes_[out++] = node;
        }
    }
    nodes_.resize(out);
    holes_ = false;
}

void ActionManager::Prune(Node* node) {
    auto& actions = node->actions_;
    std::erase_if(actions, [](const Ref<Action>& a) { return a->state_.done || a->IsStopped(); });
    if (actions.empty()) {
        DropNode(node);
    }
}

// The steady step of an action that is neither held out, done nor stopped: a planned tree takes
// its step here; one to plan (or a leaf) asks for it. False, with nothing done, otherwise.
inline bool ActionManager::TakesSteadyStep(Action& action, double dt) {
    if (action.HeldOut()) {
        return false;
    }
    return action.plan_ == Action::Plan::Ready
               ? action.steadyPlan_->Take(dt)
               : action.plan_ == Action::Plan::Stale && action.StepSteadily(dt);
}

void ActionManager::Update(double dt) {
    updating_ = true;
    const size_t count = nodes_.size();
    for (size_t i = 0; i < count; ++i) {
        Node* node = nodes_[i];
        if (node == nullptr) {
            continue;
        }
        // A steady step sets nothing but its targets' own properties, never a node's list of
        // actions.
        const Ref<Action>* actions = node->actions_.data();
        const size_t size = node->actions_.size();
        // The usual node: each of its actions takes its steady step, and nothing is left to do.
        size_t j = 0;
        while (j < size && TakesSteadyStep(*actions[j], dt)) {
            ++j;
        }
        if (j < size) {
            StepTheRest(node, j, dt);
        }
    }
    updating_ = false;
    Compact();
}

// The node's actions from `first` on, the one there being one that takes no steady step.
void ActionManager::StepTheRest(Node* node, size_t first, double dt) {
    // A call back may remove (and so release) the node, and so may dropping a finished
    // action (a call back's function may hold it): keep it alive for its own step. A steady
    // step calls nothing out, so the node is taken only for a full step or the pruning.
    Ref<Node> keep;
    bool finished = false;
    // Read again after each full step only.
    const Ref<Action>* actions = node->actions_.data();
    size_t size = node->actions_.size();
    for (size_t j = first; j < size; ++j) {
        Action* action = actions[j].get();
        if (action->HeldOut()) {
            finished = finished || !action->state_.pending;
            continue;
        }
        // The first one was asked already (and took nothing).
        if (j != first && TakesSteadyStep(*action, dt)) {
            continue;
        }
        if (!keep) {
            keep = node;
        }
        // No Ref needed: while stepping, the manager never shrinks a node's action list, and
        // `keep` holds the node (and so the list).
        action->Step(dt);
        finished = finished || action->state_.done || action->IsStopped();
        actions = node->actions_.data();
        size = node->actions_.size();
    }
    if (finished) {
        if (!keep) {
            keep = node;
        }
        Prune(node);
    }
}

void ActionManager::EndTick() {
    // Actions started during this tick take their first (zero) step now.
    for (int round = 0; round < 1000 && !pending_.empty(); ++round) {
        // The two buffers trade places, so neither gives up its storage: the batch takes the
        // pending actions, pending_ the batch's emptied storage for what the steps start.
        std::vector<Ref<Action>> batch = std::move(batch_);
        batch.clear();
        batch.swap(pending_);
        for (auto& action : batch) {
            action->state_.pending = false;
            if (action->IsStopped() || action->state_.done || action->target_ == nullptr) {
                continue;
            }
            Node* target = action->target_;
            Ref<Node> keep(target);
            updating_ = true;
            action->Step(0);
            updating_ = false;
            if (action->state_.done || action->IsStopped()) {
                Prune(target);
            }
        }
        batch.clear();
        batch_ = std::move(batch);
        Compact();
    }
    for (auto& action : pending_) {
        action->state_.pending = false;
    }
    pending_.clear();
    tickOpen_ = false;
}

size_t ActionManager::NodeCount() const {
    return std::count_if(nodes_.begin(), nodes_.end(), [](Node* n) { return n != nullptr; });
}

void ActionManager::Clear() {
    std::vector<Node*> nodes = nodes_;
    for (Node* node : nodes) {
        if (node != nullptr) {
            RemoveAll(node);
        }
    }
    pending_.clear();
    nodes_.clear();
    holes_ = false;
    tickOpen_ = false;
}

}  // namespace engine
