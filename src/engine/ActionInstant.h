#pragma once

#include <functional>

#include "engine/Action.h"

namespace engine {

// Calls a function (a bound member operation of the screen, usually). It never runs once its node
// has been removed.
class CallFunc : public Action {
public:
    static Ref<CallFunc> Create(std::function<void()> function);
    // The function receives the action's target node.
    static Ref<CallFunc> Create(std::function<void(Node*)> function);
    CallFunc() : Action(0) {}
    const char* Kind() const override { return "CallFunc"; }
    void Update(double t) override;

private:
    std::function<void()> plain_;
    std::function<void(Node*)> withNode_;
    bool called_ = false;
    void OnStart() override { called_ = false; }
};

class Show : public Action {
public:
    static Ref<Show> Create();
    Show() : Action(0) {}
    const char* Kind() const override { return "Show"; }
    void Update(double t) override;
};

class Hide : public Action {
public:
    static Ref<Hide> Create();
    Hide() : Action(0) {}
    const char* Kind() const override { return "Hide"; }
    void Update(double t) override;
};

// Removes the target from its parent (which stops every action of the target, this one included).
class RemoveSelf : public Action {
public:
    static Ref<RemoveSelf> Create();
    RemoveSelf() : Action(0) {}
    const char* Kind() const override { return "RemoveSelf"; }
    void Update(double t) override;
};

}  // namespace engine
