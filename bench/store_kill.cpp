// A soak of the whole-game commits: a writer that repeats SaveDataAll, a restore of a backup or a
// return after time away is killed with SIGKILL at a random moment, once per iteration, and the
// store it leaves is read as the next launch would read it. "mixed" counts the stores whose
// records carry more than one save stamp (two moments mixed); it must stay 0. "moved" counts the
// kills after which the store held a newer generation than before, to show that the writers did
// commit. The time per iteration is the cost of one kill round, not a figure to tune.
//
//     build/release/bench/bench_store_kill                   # 1,000 kills of each kind
//
// The tests run the same check for a few dozen kills of each kind; this is the long run.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "Scratch.h"
#include "app/GameApplication.h"
#include "engine/Clock.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "host/DesktopHost.h"
#include "logic/AwayReturn.h"
#include "logic/GameHelper.h"
#include "logic/StatManager.h"
#include "store/GameData.h"
#include "store/JsonConverter.h"
#include "store/records/GameHelperData.h"
#include "store/records/StatData.h"

namespace {

constexpr std::time_t kStart = 1700000000;

// A fresh game in a scratch folder of its own, removed at the end (only the folder it made).
class ScratchGame : bench::QuietLog {
public:
    ScratchGame() {
        dir_ = bench::MakeScratchFolder("realmtap-kill");
        SetCurrentHost(std::make_unique<DesktopHost>(DesktopHost::Options{}));
        engine::WallClock::Set(kStart);
        engine::KeyValueStore::OpenShared(StoreFile());
        app_ = std::make_unique<GameApplication>();
        app_->InitSetting();
        app_->SaveDataAll();
    }
    ~ScratchGame() {
        app_.reset();
        engine::KeyValueStore::OpenShared("");
        SetCurrentHost(nullptr);
        engine::WallClock::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    GameApplication& App() { return *app_; }
    std::string StoreFile() const { return dir_ + "/store.kv"; }

    // The one save stamp of every stored record; -1 when they disagree or one is not whole.
    int Generation() const {
        engine::KeyValueStore file(StoreFile(), engine::KeyValueStore::Access::kSnapshot);
        int stamp = 0;
        for (const auto& key : GameApplication::RecordKeys()) {
            auto record =
                JsonConverter::getInstance()->dictionaryFrom(GameData::Decode(file.GetString(key)));
            const int own = record ? GetIntFromDictionary("TIME_FLAG", record.get()) : -1;
            if (own < 0 || (stamp != 0 && own != stamp)) {
                return -1;
            }
            stamp = own;
        }
        return stamp;
    }

private:
    std::string dir_;
    std::unique_ptr<GameApplication> app_;
};

// One kill per iteration of a child that repeats `step(n)` for n = 1, 2, ...
void KillRounds(benchmark::State& state, ScratchGame& game, const std::function<void(int)>& step) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay(0, 20000);
    int round = 0, mixed = 0, moved = 0;
    int last = game.Generation();
    for (auto _ : state) {
        ++round;
        const pid_t child = ::fork();
        if (child < 0) {
            state.SkipWithError("fork failed");
            break;
        }
        if (child == 0) {
            for (int n = 1;; ++n) {
                step(round * 100 + n);
            }
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const int now = game.Generation();
        mixed += now == -1;
        moved += now != -1 && now != last;
        last = now == -1 ? last : now;
    }
    state.counters["mixed"] = mixed;
    state.counters["moved"] = moved;
}

void BM_KillSaveDataAll(benchmark::State& state) {
    ScratchGame game;
    KillRounds(state, game, [&game](int n) {
        engine::WallClock::Set(kStart + n);
        StatManager::getInstance()->GetData()->nSilver = n;
        game.App().SaveDataAll();
    });
}
BENCHMARK(BM_KillSaveDataAll)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_KillRestore(benchmark::State& state) {
    ScratchGame game;
    GameHelper::getInstance()->GetData()->strUserName = "Alpha";
    const std::string alpha = game.App().DataForClude();
    GameHelper::getInstance()->GetData()->strUserName = "Beta";
    const std::string beta = game.App().DataForClude();
    KillRounds(state, game, [&](int n) {
        engine::WallClock::Set(kStart + n);
        game.App().LoadDataByCloud(n % 2 ? alpha : beta);
    });
}
BENCHMARK(BM_KillRestore)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_KillAwayReturn(benchmark::State& state) {
    ScratchGame game;
    KillRounds(state, game, [&game](int n) {
        engine::WallClock::Set(kStart + static_cast<std::time_t>(n) * 1300);
        ReturnAfterAway(1200, [&game] { game.App().SaveDataAll(); });
    });
}
BENCHMARK(BM_KillAwayReturn)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
