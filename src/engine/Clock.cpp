/*
 * Keeps one optional fixed time that overrides the system clock; advancing pins it at the current
 * reading plus the step, where it then stands still.
 */
#include "engine/Clock.h"

namespace engine {

std::optional<std::time_t> WallClock::fixed_;

std::time_t WallClock::Now() { return fixed_ ? *fixed_ : std::time(nullptr); }

std::tm WallClock::LocalNow() {
    std::time_t now = Now();
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void WallClock::Set(std::time_t seconds) { fixed_ = seconds; }

void WallClock::Advance(std::time_t seconds) { fixed_ = Now() + seconds; }

void WallClock::Reset() { fixed_.reset(); }

}  // namespace engine
