#pragma once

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
    // Applies progress t (0 = start, 1 = end; an ease may pass values outside 0..1).
    virtual void Update(double t) { (void)t; }
    void Stop() { stopped_ = true; }
    // A composite action calls this on its parts when it is destroyed: parts whose outermost
    // action is `root` stop pointing at it (a part may outlive it when someone else holds it), and
    // count as stopped, as nothing runs them any more. Composites pass it on to their parts.
    virtual void ForgetRoot(const Action* root);

protected:
    explicit Action(double duration) : duration_(duration) {}
    virtual void OnStart() {}
    // Default for timed leaf actions: accumulate elapsed time and Update(elapsed / duration).
    virtual double Advance(double dt);
    bool Alive() const { return !IsStopped(); }

    Node* target_ = nullptr;
    Action* root_ = nullptr;
    double duration_ = 0;
    double elapsed_ = 0;

private:
    friend class ActionManager;
    bool done_ = false;
    bool stopped_ = false;
    bool pending_ = false;  // started during the current tick (see ActionManager)
    int tag_ = kNoTag;
};

}  // namespace engine
