#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ActionManager.h"
#include "engine/Geometry.h"
#include "engine/Object.h"
#include "engine/Scheduler.h"
#include "engine/TouchListener.h"

namespace engine {

class Node;
class Renderer;
class Scene;

enum class ResolutionPolicy { ExactFit };

// Runs the scene graph on virtual time. The frame loop (desktop: 60 Hz of real time; tests and the
// simulator: any dt they like) calls Tick(dt); nothing in the engine reads a clock of its own.
//
// Tick(dt), in this order: run the work posted to the main thread (always, also while paused, so
// server replies reach an open popup); unless paused, step the actions and then the timers; finish
// actions started during the tick; apply a pending scene replacement, releasing the old scene.
//
// Input (TouchBegan ... KeyReleased) is delivered at once, between ticks, also while paused. A
// listener's node stays alive for the length of its handler, even if the handler removes it.
class Director {
public:
    static Director* getInstance();

    // --- scenes
    // Shows the first scene at once.
    void RunWithScene(Ref<Scene> scene);
    // Shows `scene` instead of the running one at the end of the current tick (or of the next
    // tick when called between ticks). The old scene leaves then (its actions and timers stop)
    // and is released.
    void ReplaceScene(Ref<Scene> scene);
    Scene* RunningScene() const { return running_.get(); }
    // Ends the running scene at once (application exit, tests).
    void End();

    // --- time
    void Tick(double dt);
    // Pause stops the scheduler and the actions only.
    void Pause() { paused_ = true; }
    void Resume() { paused_ = false; }
    bool IsPaused() const { return paused_; }
    // Virtual seconds that timers and actions have seen (unpaused ticks only).
    double TotalTime() const { return scheduler_.Now(); }
    std::uint64_t TickCount() const { return ticks_; }

    // The frame loop: the platform ticks only while animating. Stopped in the background.
    void StopAnimation() { animating_ = false; }
    void StartAnimation() { animating_ = true; }
    bool IsAnimating() const { return animating_; }
    void SetAnimationInterval(double seconds) { animationInterval_ = seconds; }
    double AnimationInterval() const { return animationInterval_; }

    // --- screen geometry. Design points are what the game uses everywhere; the frame is the
    // window (or phone screen) in pixels.
    void SetFrameSize(Size pixels) { frameSize_ = pixels; }
    Size FrameSize() const { return frameSize_; }
    void SetDesignResolution(Size points, ResolutionPolicy policy);
    Size DesignResolution() const { return designSize_; }
    // Exact fit stretches the design area over the frame, so all of it is visible.
    Size VisibleSize() const { return designSize_; }
    Vec2 VisibleOrigin() const { return {0, 0}; }
    void SetContentScaleFactor(float factor) { contentScale_ = factor; }
    float ContentScaleFactor() const { return contentScale_; }
    // A frame pixel (origin top left, y down) -> design point (origin bottom left, y up).
    Vec2 FrameToDesign(Vec2 pixel) const;

    // --- input, in design points
    void TouchBegan(Vec2 location);
    void TouchMoved(Vec2 location);
    void TouchEnded(Vec2 location);
    void TouchCancelled();
    // Began and ended at one point.
    void Tap(Vec2 location);
    void KeyPressed(KeyCode key);
    void KeyReleased(KeyCode key);
    bool TouchActive() const { return touchActive_; }

    // --- drawing: hands the running scene to `renderer` in drawing order.
    void Draw(Renderer& renderer) const;

    Scheduler& GetScheduler() { return scheduler_; }
    ActionManager& GetActionManager() { return actions_; }

    // Back to the state of a fresh process: no scene, no timers or actions, not paused, animating,
    // default geometry (tests).
    void Reset();

private:
    Director();
    void ApplyPendingScene();
    // The running scene's touch listeners, first to ask first, into `out` (emptied first).
    void ListenersFrontToBack(std::vector<Ref<TouchListener>>& out);
    // Gives the storage of a finished touch's claim list back to claimed_.
    void KeepClaimedStorage(std::vector<Ref<TouchListener>>& spent);

    Scheduler scheduler_;
    ActionManager actions_;
    Ref<Scene> running_;
    Ref<Scene> next_;
    bool paused_ = false;
    bool animating_ = true;
    bool inTick_ = false;
    double animationInterval_ = 1.0 / 60.0;
    std::uint64_t ticks_ = 0;
    Size frameSize_{788, 1400};
    Size designSize_{394, 700};
    float contentScale_ = 1.0f;

    std::vector<Ref<TouchListener>> claimed_;
    // Storage the touch dispatch reuses from one touch to the next (see Director.cpp).
    struct TouchBuffers;
    std::unique_ptr<TouchBuffers> touchBuffers_;
    Touch touch_;
    bool touchActive_ = false;
    int nextTouchId_ = 1;
};

}  // namespace engine
