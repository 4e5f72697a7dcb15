// One Director tick of a busy screen: how much of a 16.7 ms frame the scene graph itself costs,
// and how many allocations a tick (or a tap) makes: this program counts every operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/Actions.h"
#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Menu.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

// These replace the global allocation functions, so malloc and free are their right pair; GCC
// sees the replaced delete inlined beside a new-expression and warns of a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {

using namespace engine;

// Allocations from here to the end of the benchmark's loop, per iteration.
class AllocationCount {
public:
    AllocationCount() : start_(allocations.load()) {}
    void Report(benchmark::State& state, const char* name) const {
        const double made = static_cast<double>(allocations.load() - start_);
        state.counters[name] =
            state.iterations() > 0 ? made / static_cast<double>(state.iterations()) : 0;
    }

private:
    std::uint64_t start_;
};

Ref<Scene> FreshScene() {
    Director* director = Director::getInstance();
    director->Reset();
    auto scene = Scene::Create();
    director->RunWithScene(scene);
    return scene;
}

// Every node runs a repeating sequence like the play scene's enemies do: a hop, a flash, a wait.
void BM_TickAnimatedNodes(benchmark::State& state) {
    auto scene = FreshScene();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto sprite = Sprite::Create("enemy.png");
        sprite->SetPosition(static_cast<float>(i % 394), static_cast<float>(i % 700));
        scene->AddChild(sprite, i % 7);
        sprite->RunAction(RepeatForever::Create(Sequence::Create({
            MoveBy::Create(0.075, {0, 8}),
            MoveBy::Create(0.075, {0, -8}),
            Spawn::Create({FadeTo::Create(0.2, 127), ScaleTo::Create(0.2, 1.1f)}),
            Spawn::Create({FadeTo::Create(0.2, 255), ScaleTo::Create(0.2, 1.0f)}),
            DelayTime::Create(0.25 + (i % 10) * 0.01),
        })));
    }
    Director* director = Director::getInstance();
    director->Tick(1.0 / 60.0);  // the first tick sizes the reused lists
    const AllocationCount count_allocations;
    for (auto _ : state) {
        director->Tick(1.0 / 60.0);
    }
    count_allocations.Report(state, "allocs_per_tick");
    state.SetItemsProcessed(state.iterations() * count);
    director->Reset();
}
BENCHMARK(BM_TickAnimatedNodes)->Arg(500)->Unit(benchmark::kMicrosecond);

// A large static screen: idle nodes must cost nothing per tick.
void BM_TickIdleNodes(benchmark::State& state) {
    auto scene = FreshScene();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto node = Node::Create();
        node->SetPosition(static_cast<float>(i % 394), static_cast<float>(i % 700));
        (i % 2 == 0 ? scene.get() : scene->Children().back().get())->AddChild(node);
    }
    Director* director = Director::getInstance();
    director->Tick(1.0 / 60.0);  // the first tick sizes the reused lists
    const AllocationCount count_allocations;
    for (auto _ : state) {
        director->Tick(1.0 / 60.0);
    }
    count_allocations.Report(state, "allocs_per_tick");
    state.SetItemsProcessed(state.iterations() * count);
    director->Reset();
}
BENCHMARK(BM_TickIdleNodes)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Timers: the strike and heartbeat timers of a busy play scene.
void BM_TickTimers(benchmark::State& state) {
    auto scene = FreshScene();
    const int count = static_cast<int>(state.range(0));
    int fired = 0;
    for (int i = 0; i < count; ++i) {
        auto node = Node::Create();
        scene->AddChild(node);
        node->Schedule("strike", 0.2f + 0.01f * static_cast<float>(i % 50),
                       [&fired](float) { ++fired; });
    }
    Director* director = Director::getInstance();
    director->Tick(1.0 / 60.0);  // the first tick sizes the reused lists
    const AllocationCount count_allocations;
    for (auto _ : state) {
        director->Tick(1.0 / 60.0);
    }
    count_allocations.Report(state, "allocs_per_tick");
    benchmark::DoNotOptimize(fired);
    director->Reset();
}
BENCHMARK(BM_TickTimers)->Arg(100)->Unit(benchmark::kMicrosecond);

// A tap on a screen of 40 menus of three buttons each beside a full-screen listener, as the play
// scene's deck and tabs are: touch dispatch finds the listeners and asks them front to back.
void BM_TapThroughMenus(benchmark::State& state) {
    auto scene = FreshScene();
    ImageCatalog::Register("button.png", {60, 30});
    for (int m = 0; m < 40; ++m) {
        auto panel = Node::Create();
        scene->AddChild(panel);
        for (int filler = 0; filler < 10; ++filler) {
            panel->AddChild(Sprite::Create("button.png"));  // art without listeners
        }
        std::vector<Ref<MenuItem>> items;
        for (int i = 0; i < 3; ++i) {
            auto item = MenuItemImage::Create("button.png", "button.png", [](MenuItem*) {});
            item->SetPosition(static_cast<float>(30 + 120 * i), static_cast<float>(15 * m));
            items.push_back(item);
        }
        panel->AddChild(Menu::Create(items));
    }
    auto field = Node::Create();
    scene->AddChild(field, -1);
    auto listener = Make<TouchListener>();
    int taps = 0;
    listener->onBegan = [&taps](const Touch&) { return ++taps > 0; };
    field->AddTouchListener(listener);
    Director* director = Director::getInstance();
    director->Tap({197, 650});  // the first tap sizes the reused lists
    const AllocationCount count_allocations;
    for (auto _ : state) {
        director->Tap({197, 650});  // above every button: every menu is asked, none takes it
    }
    count_allocations.Report(state, "allocs_per_tap");
    benchmark::DoNotOptimize(taps);
    director->Reset();
}
BENCHMARK(BM_TapThroughMenus)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
