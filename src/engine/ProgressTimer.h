#pragma once

#include <string>

#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {

// Shows part of a sprite: a pie wedge (radial) or a bar, by a percentage 0..100. Radial fills
// clockwise from twelve o'clock, reversed counter-clockwise; a bar fills from the bar's start
// (midpoint) along its change rate, e.g. rate (1, 0) and midpoint (0, 0.5) fill left to right.
class ProgressTimer : public Node {
public:
    enum class Type { Radial, Bar };

    static Ref<ProgressTimer> Create(Ref<Sprite> sprite);
    explicit ProgressTimer(Ref<Sprite> sprite);
    const char* Kind() const override { return "ProgressTimer"; }

    void SetType(Type type) { type_ = type; }
    Type GetType() const { return type_; }
    // Clamped to 0..100 (NaN: 0).
    void SetPercentage(float percent);
    float Percentage() const { return percentage_; }
    void SetReverseDirection(bool reverse) { reverse_ = reverse; }
    bool IsReverseDirection() const { return reverse_; }
    void SetMidpoint(Vec2 midpoint) { midpoint_ = midpoint; }
    Vec2 Midpoint() const { return midpoint_; }
    void SetBarChangeRate(Vec2 rate) { barChangeRate_ = rate; }
    Vec2 BarChangeRate() const { return barChangeRate_; }
    Sprite* GetSprite() const { return sprite_.get(); }

    void DescribeInto(std::string& out) const override;

private:
    Ref<Sprite> sprite_;
    Type type_ = Type::Radial;
    float percentage_ = 0;
    bool reverse_ = false;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1, 1};
};

}  // namespace engine
