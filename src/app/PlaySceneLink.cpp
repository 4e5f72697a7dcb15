#include "app/PlaySceneLink.h"

#include "scene/Game.h"

engine::Ref<engine::Scene> MakePlayScene() {
    return Game::createScene();
}

engine::Ref<engine::Node> MakeTopLayer() {
    return nullptr;
}
