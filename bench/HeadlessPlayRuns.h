#pragma once

// The timed loop of the headless-play benchmarks: each iteration plays the mid-game store afresh
// (a new copy of it) from the play scene, 5 taps a second on the enemy zone, seed 1, and the
// game seconds per wall second of all runs become the "game_s_per_wall_s" counter. Only the
// play itself is timed, not the copying of the store.

#include <benchmark/benchmark.h>

#include <optional>
#include <sstream>
#include <string>

#include "MidGameStore.h"
#include "app/HeadlessPlay.h"
#include "engine/InputRecording.h"

namespace bench {

// Runs `seconds` of game time per iteration (with `script`, if any, besides the taps). The last
// run's report, or nothing when a run failed (the benchmark then skips with its error).
inline std::optional<HeadlessPlayReport> TimeHeadlessPlay(
    benchmark::State& state, MidGameStore& store, double seconds,
    const std::optional<engine::InputScript>& script = std::nullopt) {
    double gameSeconds = 0, wallSeconds = 0;
    HeadlessPlayReport report;
    for (auto _ : state) {
        state.PauseTiming();
        HeadlessPlayOptions options;
        options.storeDir = store.FreshCopy();
        options.seconds = seconds;
        options.tapsPerSecond = 5;
        options.seed = 1;
        options.start = "play";
        options.script = script;
        state.ResumeTiming();
        std::ostringstream dumps;
        std::string error;
        if (!RunHeadlessPlay(options, report, dumps, error)) {
            state.SkipWithError(error.c_str());
            return std::nullopt;
        }
        gameSeconds += report.gameSeconds;
        wallSeconds += report.wallSeconds;
    }
    state.counters["game_s_per_wall_s"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["kills"] = report.kills;
    return report;
}

}  // namespace bench
