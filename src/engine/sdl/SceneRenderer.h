#pragma once

#include <string>
#include <vector>

#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/sdl/Letterbox.h"

struct SDL_Renderer;

namespace engine {
class EditBox;
class Label;
class ProgressTimer;
class Sprite;
class VideoPlayer;
}  // namespace engine

namespace engine::sdl {

class TextureCache;
struct Texture;

// Draws the scene graph into an SDL renderer, node kind by node kind: sprites and sheet frames,
// labels (with outline), progress timers (bar and radial), the stand-in of a video that cannot
// play. Containers (Node, Menu, MenuItem, ScrollView, ClippingNode, EditBox) draw nothing of their
// own; their children are handed over by the Director's walk. Every node is drawn as textured
// triangles through its world transform, so scale, rotation, anchor and flips come out exactly,
// coloured by its displayed tint and cascaded opacity.
//
// Clipping is by rectangles in window pixels, nested by intersection: a scroll view clips by its
// own view rectangle, a clipping node by the bounding rectangle of its stencil. Nothing is drawn
// outside the design area, so the letterbox bars stay black.
class SceneRenderer : public Renderer {
public:
    SceneRenderer(SDL_Renderer* renderer, TextureCache& textures);

    // Starts a frame drawn into `box` of the current target.
    void BeginFrame(const Letterbox& box);
    void EndFrame();

    void DrawNode(const Node& node, const DrawState& state) override;
    void BeginClip(const Node& clip, const DrawState& state) override;
    void EndClip(const Node& clip) override;

    // Triangles drawn in the frame so far (the benchmark reports it).
    int TrianglesDrawn() const { return triangles_; }

private:
    struct Corner {
        Vec2 local;  // in the node's local space
        Vec2 uv;     // texture coordinates, v down
    };
    struct PixelRect {
        int x = 0, y = 0, w = 0, h = 0;
    };

    void DrawSprite(const Sprite& sprite, const DrawState& state);
    void DrawLabel(const Label& label, const DrawState& state);
    void DrawProgress(const ProgressTimer& timer, const DrawState& state);
    void DrawVideoStandIn(const VideoPlayer& video, const DrawState& state);
    void DrawCaret(const EditBox& box, const DrawState& state);
    void DrawRect(const Texture* texture, const DrawState& state, Rect local, Rect uv, Color3 color,
                  std::uint8_t alpha);
    void DrawFan(const Texture* texture, const DrawState& state, const std::vector<Corner>& fan,
                 Color3 color, std::uint8_t alpha);
    void DrawTriangles(const Texture* texture, const DrawState& state,
                       const std::vector<Corner>& corners, const std::vector<int>& indices,
                       Color3 color, std::uint8_t alpha);
    const Texture* SpriteTexture(const Sprite& sprite);
    // The sheet frame a sprite shows and its sheet's picture, when the picture is there.
    const SpriteFrameCache::Frame* SheetFrameOf(const Sprite& sprite, const Texture** texture);
    void DrawSheetFrame(const Sprite& sprite, const SpriteFrameCache::Frame& frame,
                        const Texture* sheet, const DrawState& state);
    PixelRect DesignRectToPixels(const Rect& rect) const;
    void ApplyClip();

    SDL_Renderer* renderer_;
    TextureCache& textures_;
    Letterbox box_;
    std::vector<PixelRect> clips_;
    int triangles_ = 0;
    bool warnedInverted_ = false;
};

}  // namespace engine::sdl
