#pragma once

// Where the tests open popups: the images a popup draws with at known sizes, and a running scene
// with one layer on it. Header-only, engine only, so every test folder can use it.

#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Scene.h"

namespace popup_stage {

inline constexpr engine::Size kBoard{260, 180};
inline constexpr engine::Size kButton{100, 40};

// A fresh image table holding the popup's backdrop, board and buttons.
inline void RegisterPopupImages() {
    engine::ImageCatalog::Reset();
    engine::ImageCatalog::Register("Black_blank.png", {394, 700});
    engine::ImageCatalog::Register("popup.png", kBoard);
    engine::ImageCatalog::Register("button3_off.png", kButton);
    engine::ImageCatalog::Register("button3_off_t.png", kButton);
}

// The director reset and running a new scene (put in *scene) with one layer, which it returns.
inline engine::Ref<engine::Layer> RunSceneWithLayer(engine::Ref<engine::Scene>* scene) {
    engine::Director* director = engine::Director::getInstance();
    director->Reset();
    *scene = engine::Scene::Create();
    engine::Ref<engine::Layer> layer = engine::Layer::Create();
    (*scene)->AddChild(layer);
    director->RunWithScene(*scene);
    return layer;
}

// The text of every label under `node`, in drawing order. With `visibleOnly` a hidden or fully
// transparent node and everything under it are left out, as the player does not see them.
inline void CollectLabelTexts(const engine::Node* node, std::vector<std::string>& out,
                              bool visibleOnly) {
    if (visibleOnly && (!node->IsVisible() || node->Opacity() == 0)) {
        return;
    }
    if (auto* label = dynamic_cast<const engine::Label*>(node)) {
        out.push_back(label->String());
    }
    for (const auto& child : node->Children()) {
        CollectLabelTexts(child.get(), out, visibleOnly);
    }
}

}  // namespace popup_stage
