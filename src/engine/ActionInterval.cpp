/*
 * Moves one property of the target node from a start value to an end value as progress t goes from
 * 0 to 1. OnStart reads the start value from the node, so it has to run before Update, which
 * computes the value for t and writes it back. The relative and absolute variants share one Update
 * and differ in OnStart, where the missing distance or end value is worked out.
 */
#include "engine/ActionInterval.h"

#include <algorithm>
#include <cmath>

#include "engine/Node.h"
#include "engine/ProgressTimer.h"

namespace engine {
namespace {

// Adding 0.5 before the truncating cast rounds to the nearest value: 0 to 255 at t = 0.5 gives
// 128. The clamp comes before the cast because converting an out-of-range double is undefined.
std::uint8_t Blend(std::uint8_t from, std::uint8_t to, double t) {
    double v = from + (double(to) - from) * t + 0.5;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

}  // namespace

Ref<MoveBy> MoveBy::Create(double duration, Vec2 delta) {
    return Make<MoveBy>(duration, delta);
}

void MoveBy::OnStart() {
    // Both begin equal, so the first Update sees no outside movement.
    start_ = previous_ = target_->Position();
}

void MoveBy::Update(double t) {
    if (target_ == nullptr) {
        return;
    }
    // Moves stack: whatever else moved the node since the last step is kept.
    Vec2 now = target_->Position();
    // Shifts the start by what others did. With a delta of 100 from 0, the node stands at 25 at t
    // = 0.25; if something pushes it to 35, start_ becomes 10 and t = 0.5 puts it at 60.
    start_ += now - previous_;
    Vec2 next = start_ + delta_ * static_cast<float>(t);
    target_->SetPosition(next);
    previous_ = next;
}

Ref<MoveTo> MoveTo::Create(double duration, Vec2 destination) {
    return Make<MoveTo>(duration, destination);
}

void MoveTo::OnStart() {
    // Must come first: the distance below is taken from the start_ it measures.
    MoveBy::OnStart();
    delta_ = destination_ - start_;
}

Ref<ScaleTo> ScaleTo::Create(double duration, float scaleX, float scaleY) {
    return Make<ScaleTo>(duration, scaleX, scaleY);
}

void ScaleTo::OnStart() {
    startX_ = target_->ScaleX();
    startY_ = target_->ScaleY();
}

void ScaleTo::Update(double t) {
    if (target_ == nullptr) {
        return;
    }
    // t is not clamped, so a curve that passes 1 overshoots: from 1 to 2 at t = 1.1 gives 2.1.
    target_->SetScaleX(static_cast<float>(startX_ + (endX_ - startX_) * t));
    target_->SetScaleY(static_cast<float>(startY_ + (endY_ - startY_) * t));
}

Ref<ScaleBy> ScaleBy::Create(double duration, float factorX, float factorY) {
    return Make<ScaleBy>(duration, factorX, factorY);
}

void ScaleBy::OnStart() {
    ScaleTo::OnStart();
    // Worked out anew at each start, so repeats compound: a factor of 2 takes a scale of 1 to 2,
    // then to 4.
    endX_ = startX_ * factorX_;
    endY_ = startY_ * factorY_;
}

Ref<FadeTo> FadeTo::Create(double duration, std::uint8_t opacity) {
    return Make<FadeTo>(duration, opacity);
}

void FadeTo::OnStart() {
    from_ = target_->Opacity();
}

void FadeTo::Update(double t) {
    if (target_ != nullptr) {
        // Clamping t keeps an overshooting curve from carrying the opacity past to_.
        target_->SetOpacity(Blend(from_, to_, std::clamp(t, 0.0, 1.0)));
    }
}

Ref<FadeIn> FadeIn::Create(double duration) {
    return Make<FadeIn>(duration);
}
Ref<FadeOut> FadeOut::Create(double duration) {
    return Make<FadeOut>(duration);
}

Ref<TintTo> TintTo::Create(double duration, Color3 color) {
    return Make<TintTo>(duration, color);
}

void TintTo::OnStart() {
    from_ = target_->Color();
}

void TintTo::Update(double t) {
    if (target_ == nullptr) {
        return;
    }
    // Limits all three channels to the range between the two colors.
    t = std::clamp(t, 0.0, 1.0);
    target_->SetColor(
        {Blend(from_.r, to_.r, t), Blend(from_.g, to_.g, t), Blend(from_.b, to_.b, t)});
}

Ref<DelayTime> DelayTime::Create(double duration) {
    return Make<DelayTime>(duration);
}

Ref<ProgressTo> ProgressTo::Create(double duration, float percent) {
    return Make<ProgressTo>(duration, percent);
}

void ProgressTo::OnStart() {
    // Looked up once: a bar's timer steps every tick of its run.
    timer_ = dynamic_cast<ProgressTimer*>(target_);
    if (timer_ != nullptr) {
        from_ = timer_->Percentage();
    }
}

void ProgressTo::Update(double t) {
    if (timer_ != nullptr) {
        // From 20 to 80, t = 0.25 shows 35.
        timer_->SetPercentage(static_cast<float>(from_ + (to_ - from_) * t));
    }
}

Ref<ProgressFromTo> ProgressFromTo::Create(double duration, float from, float to) {
    return Make<ProgressFromTo>(duration, from, to);
}

}  // namespace engine
