#pragma once

#include <gtest/gtest.h>

#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"

namespace enginetest {

// A running, empty scene on a fresh Director; everything global is put back afterwards.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = engine::Director::getInstance();
        director->Reset();
        scene = engine::Scene::Create();
        director->RunWithScene(scene);
    }
    void TearDown() override {
        scene.reset();
        director->Reset();
        engine::ImageCatalog::Reset();
        engine::SpriteFrameCache::Reset();
        engine::SetTextMetrics(nullptr);
    }

    // Advances virtual time by `seconds` in ticks of `step`.
    void Run(double seconds, double step = 1.0 / 60.0) {
        int ticks = static_cast<int>(seconds / step + 0.5);
        for (int i = 0; i < ticks; ++i) {
            director->Tick(step);
        }
    }

    engine::Ref<engine::Node> AddNode(engine::Node* parent = nullptr) {
        auto node = engine::Node::Create();
        (parent != nullptr ? parent : scene.get())->AddChild(node);
        return node;
    }

    engine::Director* director = nullptr;
    engine::Ref<engine::Scene> scene;
};

}  // namespace enginetest
