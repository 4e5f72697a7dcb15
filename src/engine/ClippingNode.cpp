/*
 * Draws a node and its subtree between a BeginClip and an EndClip call to the renderer. The
 * stencil is kept apart from the children and is not visited here.
 */
#include "engine/ClippingNode.h"

#include "engine/Renderer.h"
#include "engine/Sprite.h"

namespace engine {

Ref<ClippingNode> ClippingNode::Create(Ref<Node> stencil) {
    return Make<ClippingNode>(std::move(stencil));
}

ClippingNode::ClippingNode(Ref<Node> stencil) : stencil_(std::move(stencil)) {}

void ClippingNode::Visit(Renderer& renderer, const Affine& parentWorld,
                         std::uint8_t parentOpacity) {
    // Leaving before BeginClip keeps the begin and end calls paired.
    if (!IsVisible()) {
        return;
    }
    const DrawState state = DrawStateUnder(parentWorld, parentOpacity);
    renderer.BeginClip(*this, state);
    // Clipping wraps the whole subtree, the node's own drawing included.
    for (const auto& child : Children()) {
        // Negative orders draw behind the node itself, the rest in front: -1, 0, 2 gives -1, the
        // node, 0, 2.
        if (child->LocalZOrder() < 0) {
            child->Visit(renderer, state.world, state.opacity);
        }
    }
    renderer.DrawNode(*this, state);
    for (const auto& child : Children()) {
        if (child->LocalZOrder() >= 0) {
            child->Visit(renderer, state.world, state.opacity);
        }
    }
    renderer.EndClip(*this);
}

void ClippingNode::DescribeInto(std::string& out) const {
    // A null stencil or one that is not a Sprite adds no mask text.
    if (auto* sprite = dynamic_cast<Sprite*>(stencil_.get())) {
        out += " mask=\"" + sprite->ImageName() + "\"";
    }
    if (inverted_) {
        out += " inverted";
    }
}

}  // namespace engine
