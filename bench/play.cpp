// The headless play scene at a realistic mid-game load, measured as game seconds per wall second:
// a player at stage 60 with ten companions (three of them in the battle deck, striking on their
// own timers), every treasure owned, the auto boost running from the start (a strike every 0.2 s
// besides the standard one every 1.25 s) and taps on the enemy zone at 5 a second, for ten minutes
// of game time at 60 ticks a second, ending with the save of closing the game. Each run starts
// from a copy of the same store.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "HeadlessPlayRuns.h"
#include "MidGameStore.h"
#include "app/GameApplication.h"
#include "app/HeadlessPlay.h"
#include "app/SaveTool.h"
#include "common/Enums.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/SkillManager.h"
#include "logic/StatManager.h"
#include "logic/TreasureManager.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/SkillData.h"
#include "store/records/StatData.h"
#include "store/records/TreasureData.h"

namespace {

constexpr double kGameSeconds = 600;

using bench::MidGameStore;

void BM_PlayMidGame(benchmark::State& state) {
    MidGameStore store;
    const std::optional<HeadlessPlayReport> report =
        bench::TimeHeadlessPlay(state, store, kGameSeconds);
    if (!report) {
        return;
    }
    state.counters["deaths"] = report->deaths;
    state.counters["stage_after"] = report->stageAfter;
}
BENCHMARK(BM_PlayMidGame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
