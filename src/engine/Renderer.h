#pragma once

#include <cstdint>

#include "engine/Geometry.h"

namespace engine {

class Node;

// What a node looks like at the moment it is drawn.
struct DrawState {
    Affine world;  // local space -> design points
    std::uint8_t opacity = 255;
    Color3 color = kWhite;
};

// The seam between the scene graph and a backend that draws it. The Director walks the running
// scene in drawing order (Director::Draw) and calls DrawNode for every visible node; the backend
// looks at the node's kind (Sprite, Label, ProgressTimer ...) to draw it. Nodes that clip bracket
// their content with BeginClip / EndClip: a ClippingNode clips by its stencil, any other node (a
// ScrollView) by its own content rectangle. Headless runs draw nothing.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void DrawNode(const Node& node, const DrawState& state) = 0;
    virtual void BeginClip(const Node& clip, const DrawState& state) = 0;
    virtual void EndClip(const Node& clip) = 0;
};

}  // namespace engine
