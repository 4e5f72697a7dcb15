#pragma once

#include <cstdint>

#include "engine/Geometry.h"

namespace engine {

class Node;
class ClippingNode;

// What a node looks like at the moment it is drawn.
struct DrawState {
    Affine world;  // local space -> design points
    std::uint8_t opacity = 255;
    Color3 color = kWhite;
};

// The seam between the scene graph and a backend that draws it. The Director walks the running
// scene in drawing order (Director::Draw) and calls DrawNode for every visible node; the backend
// looks at the node's kind (Sprite, Label, ProgressTimer ...) to draw it. Clipping nodes bracket
// their content with BeginClip / EndClip. Headless runs draw nothing.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void DrawNode(const Node& node, const DrawState& state) = 0;
    virtual void BeginClip(const ClippingNode& clip, const DrawState& state) = 0;
    virtual void EndClip(const ClippingNode& clip) = 0;
};

}  // namespace engine
