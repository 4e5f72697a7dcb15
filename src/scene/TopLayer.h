#pragma once

#include "engine/Scene.h"

// The invisible layer that the title scene and the play scene each put over their content. Its
// one duty is the game's one-second heartbeat: every second of engine time it runs the rules'
// heartbeat (Heartbeat::OneSecond), which advances every timed system in its fixed order and
// redraws what changed through the screens' ports (the boost buttons' timers, the counters).
//
// Contract:
// - Creation: `TopLayer::create()`; add it to the scene's layer (the play scene at z 7000 with
//   tag 7000, the title scene at z 7000). The timer starts when the layer joins the running
//   scene and stops when it leaves, so each scene's heartbeat lives and dies with it.
// - The engine's pause (a popup that pauses, going to the background) stops the heartbeat with
//   every other timer: boosts do not run out behind a popup.
// - Draws nothing and takes no touches.
class TopLayer : public engine::Layer {
public:
    static constexpr float kInterval = 1.0f;

    static engine::Ref<TopLayer> create();
    const char* Kind() const override { return "TopLayer"; }

    // One beat: the rules' one-second steps, in their order.
    void controll_time(float dt);

    // Beats run so far by this layer.
    long long Beats() const { return beats_; }

    void OnEnter() override;

private:
    long long beats_ = 0;
};
