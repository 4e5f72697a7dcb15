/*
 * Declares the actions that take time to change a node's position, scale, opacity, color or
 * progress percentage, plus one that only waits. Constructors store the wanted end or change,
 * while OnStart fills in what depends on the node's state at that moment. A started object
 * therefore holds values of its current run, and starting it again measures afresh. Derived
 * variants reuse the base's Update and adjust the fields it reads.
 */
#pragma once

#include <cstdint>
#include "engine/Action.h"

#include "engine/Geometry.h"

namespace engine {

// Enough for the pointer held below, and spares users of this header the full class.
class ProgressTimer;

// Moves by `delta` over the duration. Moves stack: two moves on one node add up.
class MoveBy : public Action {
public:
    static Ref<MoveBy> Create(double duration, Vec2 delta);
    // OnlyTarget states that Update changes nothing but the target's own properties. ActionEase
    // carries the mark over from its inner action, so an Update that starts touching anything else
    // must give it up.
    MoveBy(double duration, Vec2 delta) : Action(duration, Touches::OnlyTarget), delta_(delta) {}
    const char* Kind() const override { return "MoveBy"; }
    void Update(double t) override;

protected:
    void OnStart() override;
    // The whole distance at t = 1; MoveTo overwrites it at each start.
    Vec2 delta_;
    // Not fixed during a run: Update shifts it by movement that came from elsewhere.
    Vec2 start_;
    // The position this action last wrote, against which outside movement is measured.
    Vec2 previous_;
};

// Moves to `destination` (the distance is measured when the action starts).
class MoveTo : public MoveBy {
public:
    static Ref<MoveTo> Create(double duration, Vec2 destination);
    // The empty delta only fills the place until OnStart knows where the node stands.
    MoveTo(double duration, Vec2 destination) : MoveBy(duration, {}), destination_(destination) {}
    const char* Kind() const override { return "MoveTo"; }

protected:
    void OnStart() override;
    Vec2 destination_;
};

// Scales each axis in a straight line from its value at start to its own end value.
class ScaleTo : public Action {
public:
    static Ref<ScaleTo> Create(double duration, float scale) {
        return Create(duration, scale, scale);
    }
    static Ref<ScaleTo> Create(double duration, float scaleX, float scaleY);
    ScaleTo(double duration, float sx, float sy)
        : Action(duration, Touches::OnlyTarget), endX_(sx), endY_(sy) {}
    const char* Kind() const override { return "ScaleTo"; }
    void Update(double t) override;

protected:
    void OnStart() override;
    float startX_ = 1, startY_ = 1, endX_, endY_;
};

// Multiplies the scale (measured at start) by the factors.
class ScaleBy : public ScaleTo {
public:
    static Ref<ScaleBy> Create(double duration, float factor) {
        return Create(duration, factor, factor);
    }
    static Ref<ScaleBy> Create(double duration, float factorX, float factorY);
    // The factors passed as end values are placeholders; OnStart replaces them before Update uses
    // them.
    ScaleBy(double duration, float fx, float fy)
        : ScaleTo(duration, fx, fy), factorX_(fx), factorY_(fy) {}
    const char* Kind() const override { return "ScaleBy"; }

protected:
    void OnStart() override;
    // Kept apart from endX_ and endY_, which each start overwrites with the product.
    float factorX_, factorY_;
};

// Fades from the opacity found at start, so a node already half faded continues from there without
// a jump.
class FadeTo : public Action {
public:
    static Ref<FadeTo> Create(double duration, std::uint8_t opacity);
    FadeTo(double duration, std::uint8_t opacity)
        : Action(duration, Touches::OnlyTarget), to_(opacity) {}
    const char* Kind() const override { return "FadeTo"; }
    void Update(double t) override;

protected:
    void OnStart() override;
    std::uint8_t from_ = 255;
    std::uint8_t to_;
};

// FadeTo 255.
class FadeIn : public FadeTo {
public:
    static Ref<FadeIn> Create(double duration);
    explicit FadeIn(double duration) : FadeTo(duration, 255) {}
    const char* Kind() const override { return "FadeIn"; }
};

// FadeTo 0.
class FadeOut : public FadeTo {
public:
    static Ref<FadeOut> Create(double duration);
    explicit FadeOut(double duration) : FadeTo(duration, 0) {}
    const char* Kind() const override { return "FadeOut"; }
};

// Blends red, green and blue separately from the color found at start, each rounded to a whole
// step.
class TintTo : public Action {
public:
    static Ref<TintTo> Create(double duration, Color3 color);
    static Ref<TintTo> Create(double duration, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return Create(duration, Color3{r, g, b});
    }
    TintTo(double duration, Color3 color) : Action(duration, Touches::OnlyTarget), to_(color) {}
    const char* Kind() const override { return "TintTo"; }
    void Update(double t) override;

protected:
    void OnStart() override;
    Color3 from_;
    Color3 to_;
};

// Has no Update of its own, so it adds nothing but its duration; in a Sequence it holds back the
// parts after it.
class DelayTime : public Action {
public:
    static Ref<DelayTime> Create(double duration);
    explicit DelayTime(double duration) : Action(duration, Touches::OnlyTarget) {}
    const char* Kind() const override { return "DelayTime"; }
};

// Runs a ProgressTimer's percentage (0..100) from its value at start to `percent`. On a node
// that is not a ProgressTimer it only takes time.
class ProgressTo : public Action {
public:
    static Ref<ProgressTo> Create(double duration, float percent);
    ProgressTo(double duration, float percent)
        : Action(duration, Touches::OnlyTarget), to_(percent) {}
    const char* Kind() const override { return "ProgressTo"; }
    void Update(double t) override;

protected:
    void OnStart() override;
    // Read from the timer at start, unless ProgressFromTo puts its own value here.
    float from_ = 0;
    float to_;
    ProgressTimer* timer_ = nullptr;  // the target, when it is a ProgressTimer (set at start)
};

// Like ProgressTo but starting from `from` whatever the timer showed.
class ProgressFromTo : public ProgressTo {
public:
    static Ref<ProgressFromTo> Create(double duration, float from, float to);
    ProgressFromTo(double duration, float from, float to)
        : ProgressTo(duration, to), start_(from) {}
    const char* Kind() const override { return "ProgressFromTo"; }

protected:
    void OnStart() override {
        // The base call finds the timer but also sets from_ to the shown percentage, so the fixed
        // start has to be written after it.
        ProgressTo::OnStart();
        from_ = start_;
    }
    // Held separately because from_ is overwritten whenever the action starts on a timer.
    float start_;
};

}  // namespace engine
