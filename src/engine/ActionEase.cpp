#include "engine/ActionEase.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

// pow of the eases, remembered: eased actions of one duration started on the same tick length
// see the same progress values tick after tick (every damage number's fade does), and pow is the
// dearest part of their step. A remembered value is the one pow returned for the very same bits
// of both arguments, so the result is pow's to the bit.
class PowMemo {
public:
    PowMemo() {
        const double one = std::pow(0.0, 0.0);
        for (Entry& entry : entries_) {
            entry = {0, 0, one};
        }
    }
    double Pow(double base, double exponent) {
        const auto b = std::bit_cast<std::uint64_t>(base);
        const auto e = std::bit_cast<std::uint64_t>(exponent);
        std::uint64_t mix = (b ^ (e * 0x9E3779B97F4A7C15ull)) * 0xD6E8FEB86659FD93ull;
        Entry& entry = entries_[mix >> (64 - kBits)];
        if (entry.base != b || entry.exponent != e) {
            entry = {b, e, std::pow(base, exponent)};
        }
        return entry.value;
    }

private:
    static constexpr int kBits = 8;
    struct Entry {
        std::uint64_t base;
        std::uint64_t exponent;
        double value;
    };
    Entry entries_[1 << kBits];
};

double Pow(double base, double exponent) {
    thread_local PowMemo memo;
    return memo.Pow(base, exponent);
}

}  // namespace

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
    return Pow(t, rate_);
}

Ref<EaseOut> EaseOut::Create(Ref<Action> action, double rate) {
    return Make<EaseOut>(std::move(action), rate);
}
double EaseOut::Curve(double t) const {
    return Pow(t, 1.0 / rate_);
}

Ref<EaseInOut> EaseInOut::Create(Ref<Action> action, double rate) {
    return Make<EaseInOut>(std::move(action), rate);
}
double EaseInOut::Curve(double t) const {
    t *= 2;
    if (t < 1) {
        return 0.5 * Pow(t, rate_);
    }
    return 1.0 - 0.5 * Pow(2.0 - t, rate_);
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
