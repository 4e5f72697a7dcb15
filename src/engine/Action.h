#pragma once

#include <limits>
#include <vector>

#include "engine/Object.h"

namespace engine {

class Node;

// An action changes its target node over virtual time (Node::RunAction). All timing is exact
// virtual time: a step of dt that ends an action hands the rest of dt to whatever follows it in a
// sequence or repeat, so composed timings do not drift with the tick length. A duration of 0
// completes on its first step.
//
// An action object is used once: it runs on one node. (Restarting a finished action is allowed.)
// When its node is removed, the action is stopped: nothing of it (a call back, a later step of a
// sequence) runs again.
class Action : public Object {
public:
    static constexpr int kNoTag = -1;
    static constexpr double kInfinite = std::numeric_limits<double>::infinity();

    virtual const char* Kind() const { return "Action"; }
    double Duration() const { return duration_; }
    void SetTag(int tag) { tag_ = tag; }
    int Tag() const { return tag_; }
    Node* Target() const { return target_; }
    bool IsDone() const { return done_; }
    // True once the action (or the outermost action it is part of) has been stopped.
    bool IsStopped() const { return root_ != nullptr ? root_->stopped_ : stopped_; }

    // --- used by the action manager and composite actions
    // Binds the action to `target` and resets its progress. `root` is the outermost action.
    void Start(Node* target, Action* root);
    // Advances by dt seconds. Returns the unused part of dt (>= 0) when the action finished in
    // this step, or a negative value while it still runs. Inline: every running action and each
    // of its parts takes this step every tick.
    double Step(double dt) {
        if (done_) {
            return dt;
        }
        double left = Advance(dt);
        if (left >= 0) {
            done_ = true;
        }
        return left;
    }
    // The step of dt when it ends nothing: true when no part of this action would end within
    // dt and none calls out of its target (see `Touches`), and the step has then been taken
    // exactly as Step takes it (the same sums and updates, in the same order); false, with
    // nothing done, otherwise, and Step takes it. Nearly every tick of a running action is such
    // a step, which skips the walk through the composites (ActionManager::Update tries it first).
    virtual bool StepSteadily(double dt);
    // Applies progress t (0 = start, 1 = end; an ease may pass values outside 0..1).
    virtual void Update(double t) { (void)t; }
    void Stop() { stopped_ = true; }
    // A composite action calls this on its parts when it is destroyed: parts whose outermost
    // action is `root` stop pointing at it (a part may outlive it when someone else holds it), and
    // count as stopped, as nothing runs them any more. Composites pass it on to their parts.
    virtual void ForgetRoot(const Action* root);

    // What a steady step does: the leaves take their Update, the composites above them only
    // count the time. A leaf's Update reaches its own target only, so the composites' counts
    // and the leaves' updates may be taken apart; the leaves keep the order Step takes them in.
    struct SteadyPlan {
        std::vector<Action*> leaves;
        std::vector<Action*> counted;
    };
    // Adds the steady steps of this action and its running parts (composites pass it on to the
    // parts a step would take); false when some part is not fit for one: it calls out, or a
    // composite is between parts.
    virtual bool PlanSteadySteps(SteadyPlan& plan);
    // True when a step of dt would end this (leaf) action: the test of Advance, made ahead.
    bool EndsWithin(double dt) const {
        return duration_ <= 0 || elapsed_ + dt >= duration_ - kTimeSlack;
    }
    // The step of a leaf action that does not end within dt (what Advance does then).
    void StepShortOfEnd(double dt) {
        elapsed_ += dt;
        Update(elapsed_ / duration_);
    }
    // True when Update sets only properties of the target (see `Touches`).
    bool UpdatesOnlyTarget() const { return onlyTarget_; }
    // Counts dt into a composite's elapsed time without stepping its parts.
    void CountTime(double dt) { elapsed_ += dt; }

protected:
    // What Update reaches: only the target's own properties (a move, a fade ...), or anything
    // (a call back, the tree, other actions). Only the first kind takes steady steps.
    enum class Touches { Anything, OnlyTarget };

    explicit Action(double duration, Touches touches = Touches::Anything)
        : duration_(duration), onlyTarget_(touches == Touches::OnlyTarget) {}
    virtual void OnStart() {}
    // Default for timed leaf actions: accumulate elapsed time and Update(elapsed / duration).
    // Composites override it (and PlanSteadySteps), and call PlanChanged first.
    virtual double Advance(double dt);
    bool Alive() const { return !IsStopped(); }
    // Whatever moved a part on (a step, a start) makes the outermost action plan its steady
    // steps afresh.
    void PlanChanged() { (root_ != nullptr ? root_ : this)->planReady_ = false; }

    Node* target_ = nullptr;
    Action* root_ = nullptr;
    double duration_ = 0;
    double elapsed_ = 0;

    // Float sums of tick lengths land a hair short of exact durations; within this margin the
    // action counts as finished (see also Scheduler).
    static constexpr double kTimeSlack = 1e-9;

    // Set by the outermost action once its steady steps are planned (CompositeAction).
    bool planReady_ = false;

private:
    friend class ActionManager;
    const bool onlyTarget_;
    bool done_ = false;
    bool stopped_ = false;
    bool pending_ = false;  // started during the current tick (see ActionManager)
    int tag_ = kNoTag;
};

}  // namespace engine
