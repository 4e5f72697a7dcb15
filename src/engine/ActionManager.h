#pragma once

#include <cstddef>
#include <vector>

#include "engine/Action.h"
#include "engine/Object.h"

namespace engine {

class Action;
class Node;

// Steps every running action once per tick (owned by the Director; nodes reach it through
// Node::RunAction). Actions live on their node; the manager keeps the list of nodes that have any.
//
// Within one tick: actions that were running when the tick began step by the tick's dt, in the
// order their nodes first got an action and, per node, the order they were run. An action started
// during the tick (by a call back, a timer or another action) is stepped by 0 at the end of that
// tick, so instant actions (call backs, show, hide, remove) and zero-length ones complete in the
// tick they start; its time starts to count with the next tick.
class ActionManager {
public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void Add(Node* target, Ref<Action> action);
    void Remove(Node* target, Action* action);
    void RemoveAll(Node* target);

    void BeginTick() { tickOpen_ = true; }
    void Update(double dt);
    void EndTick();

    // Nodes that currently have actions.
    size_t NodeCount() const;
    // Stops everything (tests, Director reset).
    void Clear();

private:
    bool TakesSteadyStep(Action& action, double dt);
    void StepTheRest(Node* node, size_t first, double dt);
    void Prune(Node* node);
    void DropNode(Node* node);
    void Compact();

    std::vector<Node*> nodes_;
    std::vector<Ref<Action>> pending_;
    // The batch EndTick works through, kept between ticks so that a tick allocates nothing.
    std::vector<Ref<Action>> batch_;
    bool updating_ = false;
    bool tickOpen_ = false;
    bool holes_ = false;
};

}  // namespace engine
