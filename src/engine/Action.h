#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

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
    bool IsDone() const { return state_.done; }
    // True once the action (or the outermost action it is part of) has been stopped.
    bool IsStopped() const { return root_ != nullptr ? root_->state_.stopped : state_.stopped; }

    // --- used by the action manager and composite actions
    // Binds the action to `target` and resets its progress. `root` is the outermost action.
    void Start(Node* target, Action* root);
    // Advances by dt seconds. Returns the unused part of dt (>= 0) when the action finished in
    // this step, or a negative value while it still runs. Inline: every running action and each
    // of its parts takes this step every tick.
    double Step(double dt) {
        if (state_.done) {
            return dt;
        }
        double left = Advance(dt);
        if (left >= 0) {
            state_.done = true;
            PlanChanged();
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
    void Stop() { state_.stopped = true; }
    // A composite action calls this on its parts when it is destroyed: parts whose outermost
    // action is `root` stop pointing at it (a part may outlive it when someone else holds it), and
    // count as stopped, as nothing runs them any more. Composites pass it on to their parts.
    virtual void ForgetRoot(const Action* root);

    // What a steady step of an outermost action does: its leaves take their Update, the
    // composites above them only count the time. A leaf's Update reaches its own target only,
    // so the counts and the updates may be taken apart; the leaves keep the order Step takes
    // them in. A tree reaching more leaves or composites than it holds takes full steps.
    //
    // The plan is kept inside its owner, the outermost action, right after the fields every
    // step reads, and the owner's own count (nearly every plan has it) is kept as a mark: a
    // steady step of the usual tree, a sequence or spawn over one leaf, reads the owner's first
    // bytes and the leaf.
    class SteadyPlan {
    public:
        static constexpr int kMost = 6;
        explicit SteadyPlan(Action* owner) : owner_(owner) {}
        void Clear() {
            leafCount_ = countedCount_ = 0;
            ownerCounted_ = false;
        }
        // A leaf of no duration ends in its next step: a tree holding one takes full steps.
        bool AddLeaf(Action* leaf) {
            return !(leaf->duration_ <= 0) && Add(leaves_, leafCount_, leaf);
        }
        bool AddCounted(Action* composite) {
            if (composite == owner_ && !ownerCounted_) {
                ownerCounted_ = true;
                return true;
            }
            return Add(counted_, countedCount_, composite);
        }
        int LeafCount() const { return leafCount_; }
        // Takes the steady step when no leaf ends within dt; false, with nothing done, else.
        bool Take(double dt) const {
            if (leafCount_ == 1 && countedCount_ == 0) {
                // The usual tree: a sequence or spawn (counted as the owner) over one leaf.
                Action* leaf = leaves_[0];
                if (leaf->EndsWithinTimed(dt)) {
                    return false;
                }
                if (ownerCounted_) {
                    owner_->elapsed_ += dt;
                }
                leaf->elapsed_ += dt;
                leaf->Update(leaf->elapsed_ / leaf->duration_);
                return true;
            }
            for (int i = 0; i < leafCount_; ++i) {
                if (leaves_[i]->EndsWithinTimed(dt)) {
                    return false;
                }
            }
            if (ownerCounted_) {
                owner_->elapsed_ += dt;
            }
            for (int i = 0; i < countedCount_; ++i) {
                counted_[i]->elapsed_ += dt;
            }
            for (int i = 0; i < leafCount_; ++i) {
                Action* leaf = leaves_[i];
                leaf->elapsed_ += dt;
                leaf->Update(leaf->elapsed_ / leaf->duration_);
            }
            return true;
        }

    private:
        static bool Add(Action** list, std::uint8_t& count, Action* action) {
            if (count == kMost) {
                return false;
            }
            list[count++] = action;
            return true;
        }
        std::uint8_t leafCount_ = 0;
        std::uint8_t countedCount_ = 0;
        bool ownerCounted_ = false;
        Action* const owner_;
        Action* leaves_[kMost];
        Action* counted_[kMost];
    };
    // Adds the steady steps of this action and its running parts (composites pass it on to the
    // parts a step would take); false when some part is not fit for one: it calls out, or a
    // composite is between parts.
    virtual bool PlanSteadySteps(SteadyPlan& plan);

protected:
    // What Update reaches: only the target's own properties (a move, a fade ...), or anything
    // (a call back, the tree, other actions). Only the first kind takes steady steps.
    enum class Touches { Anything, OnlyTarget };
    // Where an outermost action stands with its steady steps: to be planned (after a part
    // started or ended), planned, or unfit for them until a part starts or ends.
    enum class Plan : std::uint8_t { Stale, Ready, None };

    explicit Action(double duration, Touches touches = Touches::Anything)
        : duration_(duration), onlyTarget_(touches == Touches::OnlyTarget) {}
    virtual void OnStart() {}
    // Default for timed leaf actions: accumulate elapsed time and Update(elapsed / duration).
    // Composites override it and PlanSteadySteps.
    virtual double Advance(double dt);
    bool Alive() const { return !IsStopped(); }
    static bool UpdatesOnlyTarget(const Action& action) { return action.onlyTarget_; }
    // The steps of a tree change only where a part starts or ends: its outermost action plans
    // them again.
    void PlanChanged() { (root_ != nullptr ? root_ : this)->plan_ = Plan::Stale; }
    // True when a step of dt would end this leaf action: the test of Advance, made ahead.
    bool EndsWithin(double dt) const { return duration_ <= 0 || EndsWithinTimed(dt); }
    // The same for a leaf known to take time (a planned one).
    bool EndsWithinTimed(double dt) const { return elapsed_ + dt >= duration_ - kTimeSlack; }

    Node* target_ = nullptr;
    Action* root_ = nullptr;
    double duration_ = 0;
    double elapsed_ = 0;
    // The plan an outermost composite keeps (CompositeAction), and where it stands.
    const SteadyPlan* steadyPlan_ = nullptr;
    Plan plan_ = Plan::Stale;

    // Float sums of tick lengths land a hair short of exact durations; within this margin the
    // action counts as finished (see also Scheduler).
    static constexpr double kTimeSlack = 1e-9;

private:
    friend class ActionManager;
    const bool onlyTarget_;
    // Side by side, so that the action manager's loop tests them at once (HeldOut).
    struct State {
        bool done = false;
        bool stopped = false;
        bool pending = false;  // started during the current tick (see ActionManager)
        bool unused = false;
    };
    State state_;
    // True when the manager's loop passes this action by: started during the tick, done, or
    // stopped (its own stop or, for a part, its outermost action's).
    bool HeldOut() const {
        std::uint32_t any;
        static_assert(sizeof any == sizeof(State));
        std::memcpy(&any, &state_, sizeof any);
        if (root_ == nullptr) {
            return any != 0;
        }
        return state_.pending || state_.done || root_->state_.stopped;
    }
    int tag_ = kNoTag;
};

}  // namespace engine
