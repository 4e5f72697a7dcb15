// SaveDataAll and InitSetting on a mid-game save: 10 companions, 17 treasures and 20 entries in
// each inbox list, on a real store file with the desktop host's base64 encoding. SaveDataAll is
// one atomic commit of the store (temporary file, fsync, rename, folder fsync); BM_CommitFloor
// measures that bare commit alone, for a file of the same size in the same folder, so that the
// two figures of one run say what the save costs on top of the disk. BM_SaveDataAll saves the
// same game again and again; BM_SaveDataAllAfterPlay changes between two saves what a minute of
// play changes, as a real game's saves are apart.

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "MidGameStore.h"
#include "app/GameApplication.h"
#include "common/Enums.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "host/DesktopHost.h"
#include "logic/CoolTimeManager.h"
#include "logic/GameHelper.h"
#include "logic/GameLogicManager.h"
#include "logic/ShopManager.h"
#include "logic/StatManager.h"
#include "store/records/CoolTimeData.h"
#include "store/records/GameHelperData.h"
#include "store/records/GameLogicData.h"
#include "store/records/ShopData.h"
#include "store/records/StatData.h"

namespace {

using bench::QuietLog;

class MidGameSave : QuietLog {
public:
    MidGameSave() {
        dir_ = bench::MakeScratchFolder("realmtap-bench");
        SetCurrentHost(std::make_unique<DesktopHost>(DesktopHost::Options{}));
        engine::KeyValueStore::OpenShared(dir_ + "/store.kv");
        app_.InitSetting();

        bench::GiveTenCompanions(1.5e12, 3.2e9);
        bench::OwnEveryTreasure(7);
        for (int i = 0; i < 20; ++i) {
            ShopManager::getInstance()->InsertRewardList(GIFT_NOT_GAME, MONEY_GOLD, 120.0 + i,
                                                         "Income while away");
            ShopManager::getInstance()->InsertRewardList(GIFT_GIFT, MONEY_GEM, 20, "Hot time gift");
        }
        app_.SaveDataAll();
    }
    ~MidGameSave() {
        engine::KeyValueStore::OpenShared("");
        SetCurrentHost(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    GameApplication& App() { return app_; }
    const std::string& Dir() const { return dir_; }
    std::string StoreFile() const { return dir_ + "/store.kv"; }

private:
    std::string dir_;
    GameApplication app_;
};

void BM_SaveDataAll(benchmark::State& state) {
    MidGameSave save;
    for (auto _ : state) {
        if (!save.App().SaveDataAll()) {
            state.SkipWithError("SaveDataAll could not write the store");
            break;
        }
    }
    state.counters["store_bytes"] =
        static_cast<double>(std::filesystem::file_size(save.StoreFile()));
}
BENCHMARK(BM_SaveDataAll)->Unit(benchmark::kMillisecond);

// Between two saves of a real game a minute of play passes: the wall clock moves on (every
// record's "TIME_FLAG" and every cool-time stamp change), the player's money, experience and HP,
// the stage and its enemy list (made anew), the touch and game counters, the played time and one
// step of the reward-video ladder. This is what a minute of `realmtap-cli play` changed between
// two saves of its store; the other lists (quests, treasures, companions, the inbox) stay as
// they were.
void PlayAMinute(std::time_t now) {
    engine::WallClock::Set(now);
    StatData* player = StatManager::getInstance()->GetData();
    player->nSilver += 390;
    player->nGem += 3;
    player->nAcExp += 6;
    player->nHPNow = player->nHPNow > 100 ? 21 : 2900;
    player->nTempGold += 30;

    GameLogicData* stage = GameLogicManager::getInstance()->GetData();
    stage->nTouch += 243;
    stage->nNowStage += 1;
    stage->nStateStep = stage->nStateStep % 5 + 1;
    stage->nTotalStep += 3;
    stage->nNowEnemyId += 1;
    stage->nNowEnemyHP = 50.0 * stage->nNowStage;
    stage->arStageEnemyList.clear();
    for (int i = 0; i < 4; ++i) {
        auto enemy = std::make_shared<StageEnemyItem>();
        enemy->nRaceId = stage->nNowEnemyId + i;
        enemy->nRaceType = 2;
        enemy->nLevel = stage->nNowStage;
        enemy->nName = "Warden";
        enemy->nHPMax = enemy->nHP = 50.0 * stage->nNowStage;
        enemy->nAttack = 22;
        enemy->nAtkTimeGap = 1;
        stage->arStageEnemyList.push_back(enemy);
    }

    GameHelper::getInstance()->GetData()->nGameCount += 1;
    CoolTimeData* times = CoolTimeManager::getInstance()->GetData();
    times->nPlayTime += 60;
    times->nInGameTime += 60;
    times->nLastPrevTime = static_cast<int>(now);
    ShopData* shop = ShopManager::getInstance()->GetData();
    if (!shop->arVideoRewardList.empty()) {
        shop->arVideoRewardList.front()->nPastTime += 60;
    }
}

void BM_SaveDataAllAfterPlay(benchmark::State& state) {
    MidGameSave save;
    std::time_t now = engine::WallClock::Now();
    for (auto _ : state) {
        state.PauseTiming();
        PlayAMinute(now += 60);
        state.ResumeTiming();
        if (!save.App().SaveDataAll()) {
            state.SkipWithError("SaveDataAll could not write the store");
            break;
        }
    }
    engine::WallClock::Reset();
}
BENCHMARK(BM_SaveDataAllAfterPlay)->Unit(benchmark::kMillisecond);
// A fixed amount of work for timing the whole process from outside (farm-bench): 3,000 saves.
BENCHMARK(BM_SaveDataAllAfterPlay)->Iterations(3000)->Unit(benchmark::kMillisecond);

// The floor under SaveDataAll: one atomic commit of the same stored bytes, in the same folder,
// with nothing else to do.
void BM_CommitFloor(benchmark::State& state) {
    MidGameSave save;
    engine::KeyValueStore floor(save.Dir() + "/floor.kv");
    for (const auto& [key, value] : engine::KeyValueStore::Shared().Values()) {
        floor.SetString(key, value);
    }
    for (auto _ : state) {
        if (!floor.Flush()) {
            state.SkipWithError("the commit could not be written");
            break;
        }
    }
    state.counters["store_bytes"] =
        static_cast<double>(std::filesystem::file_size(save.Dir() + "/floor.kv"));
}
BENCHMARK(BM_CommitFloor)->Unit(benchmark::kMillisecond);

void BM_InitSetting(benchmark::State& state) {
    MidGameSave save;
    for (auto _ : state) {
        save.App().InitSetting();
    }
}
BENCHMARK(BM_InitSetting)->Unit(benchmark::kMillisecond);

void BM_DataForClude(benchmark::State& state) {
    MidGameSave save;
    for (auto _ : state) {
        benchmark::DoNotOptimize(save.App().DataForClude());
    }
}
BENCHMARK(BM_DataForClude)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
