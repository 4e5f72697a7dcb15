#pragma once

#include <ctime>
#include <optional>

namespace engine {

// The one source of wall-clock seconds (saves, cool-times, the day check, hot-time windows).
// Frame timing never reads it: virtual time moves only through Director ticks. Tests set the clock.
class WallClock {
public:
    // Seconds since the Unix epoch: the set time when one is set, else the system clock.
    static std::time_t Now();
    // The local calendar time of Now() (the process's time zone, TZ).
    static std::tm LocalNow();

    static void Set(std::time_t seconds);
    static void Advance(std::time_t seconds);
    // Back to the system clock.
    static void Reset();

private:
    static std::optional<std::time_t> fixed_;
};

}  // namespace engine
