// The headless game of a mid-game player who goes into the side modes every few minutes, against
// the reference server on loopback, measured as game seconds per wall second: the mid-game store
// of bench/MidGameStore.h (stage 60, ten companions, every treasure, the auto boost), taps on the
// enemy zone at 5 a second, and every three minutes a dungeon (its button, "enter", a minute of
// marching at 5 taps a second, then "leave") and, half way between, a friend battle against the
// server's team (the battle tab, "enter", OK on its result), for 30 minutes of game time.

#include <benchmark/benchmark.h>

#include <string>

#include "HeadlessPlayRuns.h"
#include "MidGameStore.h"
#include "common/Settings.h"
#include "engine/InputRecording.h"
#include "helpers/RealmtapServerProcess.h"
#include "store/Dictionary.h"
#include "store/GameData.h"

namespace {

constexpr double kGameSeconds = 1800;
constexpr double kModeEvery = 180;

engine::InputEvent Tap(double at, float x, float y) {
    engine::InputEvent event;
    event.at = at;
    event.kind = engine::InputEvent::Kind::Tap;
    event.point = {x, y};
    return event;
}

// The taps of docs/scripts/dungeon.txt and friend-battle.txt, every kModeEvery seconds.
engine::InputScript ModeScript() {
    engine::InputScript script;
    script.start = "play";
    for (double at = 20; at + kModeEvery <= kGameSeconds; at += kModeEvery) {
        script.events.push_back(Tap(at, 332, 380));        // the dungeon button
        script.events.push_back(Tap(at + 0.5, 262, 215));  // "enter"
        for (double t = at + 1; t < at + 61; t += 0.2) {
            script.events.push_back(Tap(t, 197, 450));  // the march
        }
        script.events.push_back(Tap(at + 61.5, 364, 550));  // "leave"
        script.events.push_back(Tap(at + 62, 132, 215));    // and leave
        const double battle = at + kModeEvery / 2;
        script.events.push_back(Tap(battle, 200, 30));         // the battle tab
        script.events.push_back(Tap(battle + 0.5, 277, 245));  // the friend battle's "enter"
        script.events.push_back(Tap(battle + 12, 137, 285));   // OK on its result
    }
    return script;
}

// The mid-game player with the opening notices and guides seen, as after months of play.
void MarkGuidesSeen(const bench::MidGameStore& store) {
    engine::KeyValueStore::OpenShared(SaveTool::StoreFile(store.Base()));
    GameApplication app;
    app.InitSetting();
    GameHelperData* settings = GameHelper::getInstance()->GetData();
    settings->bRG = settings->bDG = settings->bBG = settings->bGG = true;
    settings->bReviewOK = settings->bBR = true;
    StatManager::getInstance()->GetData()->nGem = 100000;
    app.SaveDataAll();
    engine::KeyValueStore::OpenShared("");
}

void BM_PlayWithBattleModes(benchmark::State& state) {
    testing_helpers::RealmtapServerProcess server;
    Settings::getInstance().Set("game_server_url", server.GameUrl());
    // The art size table gives the buttons their size, so the scripted taps find them.
    Settings::getInstance().Set("assets_dir", REALMTAP_SOURCE_DIR "/assets");
    bench::MidGameStore store;
    MarkGuidesSeen(store);
    if (!bench::TimeHeadlessPlay(state, store, kGameSeconds, ModeScript())) {
        return;
    }
    // What the last run did in the modes: friend battles started, paid dungeon entries.
    engine::KeyValueStore::OpenShared(SaveTool::StoreFile(store.Base() + "/../run"));
    if (auto stage = GameData::getInstance()->LoadData("G_D")) {
        state.counters["friend_battles"] = 10 - GetIntFromDictionary("nPvPCntF", stage.get());
        state.counters["paid_dungeon_entries"] = GetIntFromDictionary("Lv1_Try", stage.get());
    }
    engine::KeyValueStore::OpenShared("");
    Settings::getInstance().Set("game_server_url", "");
    Settings::getInstance().Set("assets_dir", "");
}
BENCHMARK(BM_PlayWithBattleModes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
