#pragma once

#include <string>

#include "engine/Node.h"

namespace engine {

// Draws its children only where the stencil (usually a Sprite of a mask image) is opaque (alpha
// above the threshold), or only where it is not when inverted. The stencil is positioned in the
// clipping node's space but is not a child: it is never drawn itself and takes no input.
class ClippingNode : public Node {
public:
    static Ref<ClippingNode> Create(Ref<Node> stencil);
    explicit ClippingNode(Ref<Node> stencil);
    const char* Kind() const override { return "ClippingNode"; }

    void SetStencil(Ref<Node> stencil) { stencil_ = std::move(stencil); }
    Node* Stencil() const { return stencil_.get(); }
    // 0..1; 1 clips by the stencil's rectangle whatever its pixels.
    void SetAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float AlphaThreshold() const { return alphaThreshold_; }
    void SetInverted(bool inverted) { inverted_ = inverted; }
    bool IsInverted() const { return inverted_; }

    void Visit(Renderer& renderer, const Affine& parentWorld, std::uint8_t parentOpacity) override;
    void DescribeInto(std::string& out) const override;

private:
    Ref<Node> stencil_;
    float alphaThreshold_ = 1.0f;
    bool inverted_ = false;
};

}  // namespace engine
