#pragma once

#include "engine/Node.h"

namespace engine {

// The root of what the Director shows. It covers the visible area: content size = the Director's
// visible size, anchor and position at the origin.
class Scene : public Node {
public:
    static Ref<Scene> Create();
    Scene();
    const char* Kind() const override { return "Scene"; }
};

// A full-screen grouping node (same geometry as a Scene); screens are usually a layer in a scene.
class Layer : public Node {
public:
    static Ref<Layer> Create();
    Layer();
    const char* Kind() const override { return "Layer"; }
};

}  // namespace engine
