/*
 * Scenes and layers read the Director's visible size once, while being constructed, so it must be
 * set beforehand.
 */
#include "engine/Scene.h"

#include "engine/Director.h"

namespace engine {

Ref<Scene> Scene::Create() {
    return Make<Scene>();
}

Scene::Scene() {
    SetContentSize(Director::getInstance()->VisibleSize());
}

Ref<Layer> Layer::Create() {
    return Make<Layer>();
}

Layer::Layer() {
    SetContentSize(Director::getInstance()->VisibleSize());
}

}  // namespace engine
