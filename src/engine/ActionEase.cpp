#include "engine/ActionEase.h"

#include <cmath>

namespace engine {

ActionEase::ActionEase(Ref<Action> inner)
    : Action(inner ? inner->Duration() : 0,
             inner && UpdatesOnlyTarget(*inner) ? Touches::OnlyTarget : Touches::Anything),
      inner_(std::move(inner)) {}

ActionEase::~ActionEase() {
    if (inner_) {
        inner_->ForgetRoot(this);
    }
}

void ActionEase::ForgetRoot(const Action* root) {
    Action::ForgetRoot(root);
    if (inner_) {
        inner_->ForgetRoot(root);
    }
}

void ActionEase::OnStart() {
    if (inner_) {
        inner_->Start(target_, root_ != nullptr ? root_ : this);
    }
}

void ActionEase::Update(double t) {
    if (inner_ && Alive()) {
        inner_->Update(Curve(t));
    }
}

Ref<EaseIn> EaseIn::Create(Ref<Action> action, double rate) {
    return Make<EaseIn>(std::move(action), rate);
}
double EaseIn::Curve(double t) const {
    return std::pow(t, rate_);
}

Ref<EaseOut> EaseOut::Create(Ref<Action> action, double rate) {
    return Make<EaseOut>(std::move(action), rate);
}
double EaseOut::Curve(double t) const {
    return std::pow(t, 1.0 / rate_);
}

Ref<EaseInOut> EaseInOut::Create(Ref<Action> action, double rate) {
    return Make<EaseInOut>(std::move(action), rate);
}
double EaseInOut::Curve(double t) const {
    t *= 2;
    if (t < 1) {
        return 0.5 * std::pow(t, rate_);
    }
    return 1.0 - 0.5 * std::pow(2.0 - t, rate_);
}

Ref<EaseBackOut> EaseBackOut::Create(Ref<Action> action) {
    return Make<EaseBackOut>(std::move(action));
}
double EaseBackOut::Curve(double t) const {
    constexpr double overshoot = 1.70158;
    t -= 1;
    return t * t * ((overshoot + 1) * t + overshoot) + 1;
}

}  // namespace engine
