#pragma once

#include <vector>

#include "engine/Action.h"

namespace engine {

// An action made of inner actions, its parts. It tells its parts when it goes away, so a part
// kept elsewhere never reaches back to a released composite, and it steps a part with the time
// left over from the one before.
class CompositeAction : public Action {
public:
    ~CompositeAction() override;
    void ForgetRoot(const Action* root) override;
    // As the outermost action: plans its steady steps after a part started or ended, then takes
    // them when no leaf in the plan ends within dt.
    bool StepSteadily(double dt) override;

protected:
    CompositeAction(double duration, std::vector<Ref<Action>> parts);

    // The plan first: a steady step reads it beside the action's own fields.
    SteadyPlan steps_{this};

    // The outermost running action, whose stop ends every part.
    Action* Root() { return root_ != nullptr ? root_ : this; }
    // Moves the composite on to fraction `t` of its duration (what Update does for the finite
    // ones).
    void AdvanceTo(double t);
    // Starts `part` unless `started`, then steps it by `remaining`. True when the part finished
    // within the step, with `remaining` then holding the time left over; false while it runs on or
    // when this action was stopped by the step.
    bool RunPart(Action* part, bool& started, double& remaining);

    std::vector<Ref<Action>> parts_;
};

// Runs its actions one after the other; each one starts (and measures its start state) when the
// previous one ends, within the same step if time is left.
class Sequence : public CompositeAction {
public:
    static Ref<Sequence> Create(std::vector<Ref<Action>> actions);
    explicit Sequence(std::vector<Ref<Action>> actions);
    const char* Kind() const override { return "Sequence"; }
    void Update(double t) override { AdvanceTo(t); }

protected:
    void OnStart() override;
    double Advance(double dt) override;
    bool PlanSteadySteps(SteadyPlan& plan) override;

private:
    size_t index_ = 0;
    bool currentStarted_ = false;
};

// Runs its actions together; ends when the longest ends.
class Spawn : public CompositeAction {
public:
    static Ref<Spawn> Create(std::vector<Ref<Action>> actions);
    explicit Spawn(std::vector<Ref<Action>> actions);
    const char* Kind() const override { return "Spawn"; }
    void Update(double t) override { AdvanceTo(t); }

protected:
    void OnStart() override;
    double Advance(double dt) override;
    bool PlanSteadySteps(SteadyPlan& plan) override;
};

// Runs an action `times` times in a row.
class Repeat : public CompositeAction {
public:
    static Ref<Repeat> Create(Ref<Action> action, unsigned times);
    Repeat(Ref<Action> action, unsigned times);
    const char* Kind() const override { return "Repeat"; }
    void Update(double t) override { AdvanceTo(t); }

protected:
    void OnStart() override;
    double Advance(double dt) override;
    bool PlanSteadySteps(SteadyPlan& plan) override;

private:
    unsigned times_;
    unsigned count_ = 0;
    bool currentStarted_ = false;
};

// Runs an action again and again until stopped. An inner action of no duration runs once per tick.
class RepeatForever : public CompositeAction {
public:
    static Ref<RepeatForever> Create(Ref<Action> action);
    explicit RepeatForever(Ref<Action> action);
    const char* Kind() const override { return "RepeatForever"; }

protected:
    void OnStart() override;
    double Advance(double dt) override;
    bool PlanSteadySteps(SteadyPlan& plan) override;

private:
    bool currentStarted_ = false;
};

}  // namespace engine
