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
#include <sstream>
#include <string>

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

struct QuietLog {
    QuietLog() {
        engine::SetLogSink([](const std::string&, void*) {}, nullptr);
    }
    ~QuietLog() { engine::SetLogSink(nullptr, nullptr); }
};

class MidGameStore : QuietLog {
public:
    MidGameStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "realmtap-bench-play-XXXXXX").string();
        dir_ = mkdtemp(pattern.data()) ? pattern : "/tmp/realmtap-bench-play";
        std::string error;
        SaveTool(Base()).Init(&error);

        engine::KeyValueStore::OpenShared(SaveTool::StoreFile(Base()));
        GameApplication app;
        app.InitSetting();
        GameHelperData* settings = GameHelper::getInstance()->GetData();
        settings->nNameDone = true;
        settings->nCateDone = true;
        settings->strUserName = "Bench";
        settings->bGDPR_P = true;

        StatData* player = StatManager::getInstance()->GetData();
        player->nLevel = 60;
        player->nGrade = 4;
        player->nChrLevel = 6;
        player->nAttack = 150;
        player->nHPMax = player->nHPNow = 3000;
        player->nSilver = 3.0e7;

        GameLogicData* stage = GameLogicManager::getInstance()->GetData();
        stage->nNowStage = 60;
        stage->nStateStep = 1;
        stage->nTotalStep = 296;
        stage->bGameAuto = true;
        stage->nAutoTime = 0;

        SkillData* skills = SkillManager::getInstance()->GetData();
        skills->arFriendList.clear();
        for (int i = 0; i < 10; ++i) {
            auto item = std::make_shared<FriendItem>();
            item->nItemId = 1000 + i;
            item->nRaceType = 1 + i % 3;
            item->nChrLevel = 5 + i;
            item->nGrade = 1 + i % 7;
            item->nName = "Companion " + std::to_string(i);
            item->nAttack = 20.0 * (i + 1);
            item->bBuy = true;
            item->bAttackMode = i < 3;
            item->nPriceType = MONEY_SILVER;
            item->nPrice = 3.2e6;
            item->nCooltime = 2.5;
            skills->arFriendList.push_back(item);
        }
        TreasureData* treasures = TreasureManager::getInstance()->GetData();
        treasures->arTreasureBuyList.clear();
        for (auto& treasure : treasures->arTreasureList) {
            treasure->nNowLevel = 5;
            auto bought = std::make_shared<TreasureBuyItem>();
            bought->nTreasure_id = treasure->nTreasure_id;
            bought->bPickDone = true;
            treasures->arTreasureBuyList.push_back(bought);
        }
        app.SaveDataAll();
        engine::KeyValueStore::OpenShared("");
    }
    ~MidGameStore() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Base() const { return dir_ + "/base"; }
    // A fresh copy of the mid-game store for one run.
    std::string FreshCopy() const {
        const std::string run = dir_ + "/run";
        std::error_code ignored;
        std::filesystem::remove_all(run, ignored);
        std::filesystem::create_directories(run);
        std::filesystem::copy_file(SaveTool::StoreFile(Base()), SaveTool::StoreFile(run));
        return run;
    }

private:
    std::string dir_;
};

void BM_PlayMidGame(benchmark::State& state) {
    MidGameStore store;
    double gameSeconds = 0, wallSeconds = 0;
    HeadlessPlayReport report;
    for (auto _ : state) {
        state.PauseTiming();
        HeadlessPlayOptions options;
        options.storeDir = store.FreshCopy();
        options.seconds = kGameSeconds;
        options.tapsPerSecond = 5;
        options.seed = 1;
        options.start = "play";
        state.ResumeTiming();
        std::ostringstream dumps;
        std::string error;
        if (!RunHeadlessPlay(options, report, dumps, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        gameSeconds += report.gameSeconds;
        wallSeconds += report.wallSeconds;
    }
    state.counters["game_s_per_wall_s"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["kills"] = report.kills;
    state.counters["deaths"] = report.deaths;
    state.counters["stage_after"] = report.stageAfter;
}
BENCHMARK(BM_PlayMidGame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
