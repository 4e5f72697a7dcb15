/*
 * Forwards to the scene classes' own factories, so callers include only engine types.
 */
#include "app/PlaySceneLink.h"

#include "scene/Game.h"
#include "scene/TopLayer.h"

engine::Ref<engine::Scene> MakePlayScene() {
    return Game::createScene();
}

engine::Ref<engine::Node> MakeTopLayer() {
    return TopLayer::create();
}
