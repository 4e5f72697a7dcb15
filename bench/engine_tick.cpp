// One Director tick of a busy screen: how much of a 16.7 ms frame the scene graph itself costs.
#include <benchmark/benchmark.h>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

namespace {

using namespace engine;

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
    for (auto _ : state) {
        director->Tick(1.0 / 60.0);
    }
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
    for (auto _ : state) {
        director->Tick(1.0 / 60.0);
    }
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
    for (auto _ : state) {
        director->Tick(1.0 / 60.0);
    }
    benchmark::DoNotOptimize(fired);
    director->Reset();
}
BENCHMARK(BM_TickTimers)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
