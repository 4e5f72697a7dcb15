#pragma once

#include "engine/Action.h"

namespace engine {

// Runs an action on a reshaped clock: progress t of the wrapper becomes Curve(t) for the inner
// action. Easing a sequence only ever moves it forward.
class ActionEase : public Action {
public:
    const char* Kind() const override { return "Ease"; }
    virtual double Curve(double t) const = 0;
    void Update(double t) override;
    void ForgetRoot(const Action* root) override;

protected:
    explicit ActionEase(Ref<Action> inner);
    ~ActionEase() override;
    void OnStart() override;
    Ref<Action> inner_;
};

// t^rate.
class EaseIn : public ActionEase {
public:
    static Ref<EaseIn> Create(Ref<Action> action, double rate);
    EaseIn(Ref<Action> action, double rate) : ActionEase(std::move(action)), rate_(rate) {}
    const char* Kind() const override { return "EaseIn"; }
    double Curve(double t) const override;

private:
    double rate_;
};

// t^(1/rate).
class EaseOut : public ActionEase {
public:
    static Ref<EaseOut> Create(Ref<Action> action, double rate);
    EaseOut(Ref<Action> action, double rate) : ActionEase(std::move(action)), rate_(rate) {}
    const char* Kind() const override { return "EaseOut"; }
    double Curve(double t) const override;

private:
    double rate_;
};

// First half (2t)^rate / 2, second half mirrored.
class EaseInOut : public ActionEase {
public:
    static Ref<EaseInOut> Create(Ref<Action> action, double rate);
    EaseInOut(Ref<Action> action, double rate) : ActionEase(std::move(action)), rate_(rate) {}
    const char* Kind() const override { return "EaseInOut"; }
    double Curve(double t) const override;

private:
    double rate_;
};

// Overshoots the end a little and settles back (overshoot 1.70158).
class EaseBackOut : public ActionEase {
public:
    static Ref<EaseBackOut> Create(Ref<Action> action);
    explicit EaseBackOut(Ref<Action> action) : ActionEase(std::move(action)) {}
    const char* Kind() const override { return "EaseBackOut"; }
    double Curve(double t) const override;
};

}  // namespace engine
