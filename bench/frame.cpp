// The cost of one frame in the desktop window: a Director tick plus drawing and presenting with
// SDL's software renderer, as a player's machine without a graphics driver would run it. Needs a
// display; the README runs it under xvfb-run.
//
//   BM_FramePlayScene   the real game on the mid-game save of MidGameStore.h (stage 60, ten
//                       companions, every treasure, the auto boost), launched as the desktop
//                       program launches it, tapped four times a second
//   BM_FrameLongLists   the same save with the longest lists on screen, scrolled up and down
//                       every frame: the companion tab with every slot owned (10 of 10), the
//                       reward inbox full (its newest 20 of 5,000 away entries), the shop
//   BM_FrameBusyScene   a synthetic busy screen: 80 animated sprites, 40 changing labels,
//                       progress timers and a scrolling list
//
// Counters: mean_ms and p99_ms of the process CPU time per frame, and core_share_60fps, the share
// of one core that 60 such frames a second take.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "MidGameStore.h"
#include "app/DesktopHostSetup.h"
#include "app/GameApplication.h"
#include "app/HeadlessPlay.h"
#include "app/SaveTool.h"
#include "common/Settings.h"
#include "engine/Actions.h"
#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Paths.h"
#include "engine/ProgressTimer.h"
#include "engine/Scene.h"
#include "engine/ScrollView.h"
#include "engine/Sprite.h"
#include "engine/sdl/DesktopWindow.h"
#include "engine/sdl/SceneRenderer.h"
#include "host/Host.h"
#include "logic/ShopManager.h"
#include "scene/Game.h"

namespace {

using namespace engine;
using bench::MidGameStore;

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

sdl::DesktopWindow& Window() {
    static sdl::DesktopWindow* window = [] {
        auto* made = new sdl::DesktopWindow();
        sdl::WindowOptions options;
        options.width = 394;
        options.height = 700;
        options.vsync = false;
        options.renderDriver = "software";
        options.interactive = false;
        std::string error;
        if (!made->Open(options, &error)) {
            std::cerr << "bench_frame: " << error << " (run it under xvfb-run)\n";
            std::exit(1);
        }
        return made;
    }();
    return *window;
}

void UseAssets() {
    ImageCatalog::Reset();
    ImageCatalog::SetRoot(REALMTAP_SOURCE_DIR "/assets");
    ImageCatalog::LoadSizeTable(REALMTAP_SOURCE_DIR "/assets/art_sizes.txt");
}

// Ticks and draws frames, timing each on the CPU; `beforeTick` runs input first.
template <class Input>
void MeasureFrames(benchmark::State& state, Input beforeTick) {
    Director* director = Director::getInstance();
    sdl::DesktopWindow& window = Window();
    std::vector<double> costs;
    std::uint64_t frame = 0;
    for (auto _ : state) {
        const double start = CpuSeconds();
        window.PollEvents({});
        beforeTick(frame++);
        director->Tick(1.0 / 60.0);
        window.DrawFrame();
        costs.push_back(CpuSeconds() - start);
    }
    std::sort(costs.begin(), costs.end());
    const double mean =
        std::accumulate(costs.begin(), costs.end(), 0.0) / static_cast<double>(costs.size());
    const double p99 = costs[std::min(costs.size() - 1, costs.size() * 99 / 100)];
    state.counters["mean_ms"] = mean * 1e3;
    state.counters["p99_ms"] = p99 * 1e3;
    state.counters["core_share_60fps"] = mean * 60;
    state.counters["triangles"] = Window().Scene().TrianglesDrawn();
}

bool PlaySceneRunning() {
    Scene* scene = Director::getInstance()->RunningScene();
    if (scene == nullptr) {
        return false;
    }
    for (const auto& child : scene->Children()) {
        if (dynamic_cast<Game*>(child.get()) != nullptr) {
            return true;
        }
    }
    return false;
}

// The last scroll view in the running scene's tree (the one a popup or tab put on top).
ScrollView* LastScrollView(Node& node) {
    ScrollView* found = dynamic_cast<ScrollView*>(&node);
    for (const auto& child : node.Children()) {
        if (ScrollView* deeper = LastScrollView(*child)) {
            found = deeper;
        }
    }
    return found;
}

// Which long list BM_FrameLongLists shows.
enum class LongList { kCompanions = 0, kInbox = 1, kShop = 2 };

void BM_FrameLongLists(benchmark::State& state) {
    const auto list = static_cast<LongList>(state.range(0));
    MidGameStore mid;
    const std::string store = mid.FreshCopy();
    Director::getInstance()->Reset();
    Window();
    UseAssets();
    Settings::getInstance().Set("assets_dir", REALMTAP_SOURCE_DIR "/assets");
    InstallDesktopHost();
    KeyValueStore::OpenShared(SaveTool::StoreFile(store));
    SetWritablePath(store);
    {
        GameApplication app;
        app.Launch();
        Director* director = Director::getInstance();
        for (int i = 0; i < 60 * 30 && !PlaySceneRunning(); ++i) {
            director->Tick(1.0 / 60.0);
        }
        Game* game = Game::Current();
        if (!PlaySceneRunning() || game == nullptr) {
            state.SkipWithError("the play scene did not open");
            return;
        }
        // Notices of the first second (the race war opening) are closed as a player would.
        for (int i = 0; i < 120; ++i) {
            if (i % 30 == 0 && director->IsPaused()) {
                director->KeyPressed(KeyCode::Back);
                director->KeyReleased(KeyCode::Back);
            }
            director->Tick(1.0 / 60.0);
        }
        if (list == LongList::kInbox) {
            for (int i = 0; i < 5000; ++i) {
                ShopManager::getInstance()->InsertRewardList(GIFT_NOT_GAME, MONEY_SILVER, 1e6 + i,
                                                             "Stage 60 progress while away");
            }
            game->ShowRewardList(2);
        } else {
            // The tab bar's buttons: design y 32, x 46 + 78 (n - 1).
            const float x = list == LongList::kCompanions ? 124 : 358;
            director->Tap({x, 32});
            for (int i = 0; i < 60; ++i) {
                if (i % 30 == 10 && director->IsPaused()) {
                    director->KeyPressed(KeyCode::Back);
                    director->KeyReleased(KeyCode::Back);
                }
                director->Tick(1.0 / 60.0);
            }
        }
        director->Tick(1.0 / 60.0);
        ScrollView* view = LastScrollView(*director->RunningScene());
        if (view == nullptr) {
            state.SkipWithError("no list on the screen");
            return;
        }
        const float travel = -view->MinContentOffset().y;
        state.counters["list_travel"] = travel;
        MeasureFrames(state, [&](std::uint64_t frame) {
            // Up and down the whole list in four seconds.
            const float phase = static_cast<float>(frame % 240) / 120.0f;
            const float along = phase <= 1 ? phase : 2 - phase;
            view->SetContentOffset({0, view->MinContentOffset().y + travel * along});
        });
        if (const char* capture = std::getenv("REALMTAP_FRAME_CAPTURE")) {
            Window().CaptureDesign(std::string(capture) + "-" + std::to_string(state.range(0)) +
                                   ".png");
        }
        director->End();
    }
    KeyValueStore::OpenShared("");
    SetWritablePath("");
    SetCurrentHost(nullptr);
}

void BM_FramePlayScene(benchmark::State& state) {
    MidGameStore mid;
    const std::string store = mid.FreshCopy();
    Director::getInstance()->Reset();
    Window();  // the real fonts measure the labels from here on
    UseAssets();
    Settings::getInstance().Set("assets_dir", REALMTAP_SOURCE_DIR "/assets");
    InstallDesktopHost();
    KeyValueStore::OpenShared(SaveTool::StoreFile(store));
    // The game's own captures (a share) go to the store folder, not the current one.
    SetWritablePath(store);
    {
        GameApplication app;
        app.Launch();
        // Intro and title run on their own; a returning player reaches the play scene.
        for (int i = 0; i < 60 * 30 && !PlaySceneRunning(); ++i) {
            Director::getInstance()->Tick(1.0 / 60.0);
        }
        if (!PlaySceneRunning()) {
            state.SkipWithError("the play scene did not open");
            return;
        }
        MeasureFrames(state, [](std::uint64_t frame) {
            Director* director = Director::getInstance();
            // A player reads a notice (the race war opening, a reward) and closes it with the
            // back key, so the fight goes on rather than standing paused behind it.
            if (frame % 30 == 0 && director->IsPaused()) {
                director->KeyPressed(KeyCode::Back);
                director->KeyReleased(KeyCode::Back);
            }
            if (frame % 15 == 0) {
                director->Tap({HeadlessPlayOptions::kTapX, HeadlessPlayOptions::kTapY});
            }
        });
        // REALMTAP_FRAME_CAPTURE=FILE keeps a picture of the measured screen (the README's).
        if (const char* capture = std::getenv("REALMTAP_FRAME_CAPTURE")) {
            Window().CaptureDesign(capture);
        }
        Director::getInstance()->End();
    }
    KeyValueStore::OpenShared("");
    SetWritablePath("");
    SetCurrentHost(nullptr);
}
BENCHMARK(BM_FramePlayScene)->Iterations(1200)->Unit(benchmark::kMillisecond);
// 0 companions, 1 inbox, 2 shop.
BENCHMARK(BM_FrameLongLists)->DenseRange(0, 2)->Iterations(1200)->Unit(benchmark::kMillisecond);

void BM_FrameBusyScene(benchmark::State& state) {
    Director* director = Director::getInstance();
    director->Reset();
    Window();
    UseAssets();
    auto scene = Scene::Create();
    director->RunWithScene(scene);
    const char* art[] = {
        "battle_bg_demon.png", "demon-4.png",          "button3_on.png", "gem.png",
        "popup.png",           "EF_Demon_eetc1_0.png", "RACE_ELF.png",   "slot_rewards.png"};
    for (int i = 0; i < 80; ++i) {
        auto sprite = Sprite::Create(art[i % 8]);
        sprite->SetPosition(static_cast<float>((i * 37) % 394), static_cast<float>((i * 53) % 700));
        sprite->SetScale(i == 0 ? 1.0f : 0.5f);
        scene->AddChild(sprite, i == 0 ? -1 : i % 5);
        sprite->RunAction(RepeatForever::Create(Sequence::Create({
            MoveBy::Create(0.3, {0, 8}),
            Spawn::Create({FadeTo::Create(0.2, 127), TintTo::Create(0.2, 255, 120, 120)}),
            Spawn::Create({FadeTo::Create(0.2, 255), TintTo::Create(0.2, 255, 255, 255)}),
            MoveBy::Create(0.3, {0, -8}),
        })));
    }
    std::vector<Ref<Label>> labels;
    for (int i = 0; i < 40; ++i) {
        auto label = Label::Create("0", "Thonburi", 12 + i % 8);
        label->SetPosition(20 + (i % 4) * 90, 100 + (i / 4) * 55);
        if (i % 3 == 0) {
            label->EnableOutline(kBlack, 2);
        }
        scene->AddChild(label, 10);
        labels.push_back(label);
    }
    std::vector<Ref<ProgressTimer>> timers;
    for (int i = 0; i < 4; ++i) {
        auto timer = ProgressTimer::Create(Sprite::Create("TOP_tap_HP_gage.png"));
        timer->SetType(i % 2 ? ProgressTimer::Type::Radial : ProgressTimer::Type::Bar);
        timer->SetMidpoint({0, 0.5f});
        timer->SetBarChangeRate({1, 0});
        timer->SetPosition(100 + 60 * i, 650);
        scene->AddChild(timer, 20);
        timers.push_back(timer);
    }
    auto list = ScrollView::Create({394, 230});
    for (int i = 0; i < 20; ++i) {
        auto row = Sprite::Create("ListBlock.png");
        row->SetAnchorPoint({0, 0});
        row->SetPosition(0, static_cast<float>(i * 70));
        list->Container()->AddChild(row);
    }
    list->SetScrollContentSize({394, 1400});
    list->SetPosition(0, 64);
    scene->AddChild(list, 30);
    MeasureFrames(state, [&](std::uint64_t frame) {
        for (size_t i = 0; i < labels.size(); ++i) {
            // A counter changes every few frames, as silver and HP do.
            labels[i]->SetString(std::to_string((frame / (1 + i % 4)) * 1234 % 99991));
        }
        for (auto& timer : timers) {
            timer->SetPercentage(static_cast<float>(frame % 100));
        }
        list->SetContentOffset({0, -static_cast<float>(frame % 1000)});
    });
    director->Reset();
}
BENCHMARK(BM_FrameBusyScene)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
