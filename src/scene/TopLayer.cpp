#include "scene/TopLayer.h"

#include "logic/Heartbeat.h"

namespace {
constexpr const char* kHeartbeatKey = "controll_time";
}

engine::Ref<TopLayer> TopLayer::create() {
    return engine::Make<TopLayer>();
}

void TopLayer::OnEnter() {
    engine::Layer::OnEnter();
    // Scheduled on entry: a layer taken off the scene loses its timers, and one put back must
    // beat again. Scheduling the key again replaces the earlier timer, never doubling it.
    Schedule(kHeartbeatKey, kInterval, [this](float dt) { controll_time(dt); });
}

void TopLayer::controll_time(float /*dt*/) {
    ++beats_;
    Heartbeat::OneSecond();
}
