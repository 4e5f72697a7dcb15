/*
 * Turns one scene node at a time into SDL draw calls, inside a stack of pixel clip rectangles.
 * BeginFrame must come first: it stores the letterbox that the later coordinate conversions use
 * and pushes the base clip, and EndFrame empties the stack again. DrawNode picks a drawing method
 * by node type; that method gets a texture from the cache and lays out a rectangle or fan in local
 * points, y up. These end in DrawRect, which copies straight when the transform has no rotation,
 * or in DrawTriangles for the rest. Both add to the triangle count that BeginFrame clears.
 */
#include "engine/sdl/SceneRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/Assets.h"
#include "engine/ClippingNode.h"
#include "engine/EditBox.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/ProgressTimer.h"
#include "engine/Sprite.h"
#include "engine/VideoPlayer.h"
#include "engine/sdl/TextureCache.h"

namespace engine::sdl {
namespace {

constexpr float kPi = 3.14159265358979f;

// Scales one 8-bit channel by another, with 255 as one: 255 leaves the other value unchanged and
// 128 by 128 gives 16384 / 255 = 64, rounded down. The result is never above either input, so
// tints and opacities can be chained.
std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(unsigned(a) * b / 255);
}

Color3 Multiply(Color3 a, Color3 b) {
    return {Multiply(a.r, b.r), Multiply(a.g, b.g), Multiply(a.b, b.b)};
}

// The point where a ray from `centre` (inside the unit square) in direction `dir` leaves it.
Vec2 SquareExit(Vec2 centre, Vec2 dir) {
    // The ray meets at most one vertical and one horizontal side ahead of it, and the nearer one
    // is the exit. From (0.5, 0.5) in direction (0, 1) the x tests are skipped, t becomes 0.5 and
    // the exit is (0.5, 1). Components within 1e-6 of zero are skipped to keep the divisions
    // sound.
    float t = std::numeric_limits<float>::max();
    if (dir.x > 1e-6f)
        t = std::min(t, (1 - centre.x) / dir.x);
    if (dir.x < -1e-6f)
        t = std::min(t, -centre.x / dir.x);
    if (dir.y > 1e-6f)
        t = std::min(t, (1 - centre.y) / dir.y);
    if (dir.y < -1e-6f)
        t = std::min(t, -centre.y / dir.y);
    // No component was large enough to reach a side, so the answer is the centre itself.
    if (t == std::numeric_limits<float>::max()) {
        t = 0;
    }
    // The clamp takes off rounding error, so the point used as a texture coordinate stays within 0
    // to 1.
    return {std::clamp(centre.x + dir.x * t, 0.0f, 1.0f),
            std::clamp(centre.y + dir.y * t, 0.0f, 1.0f)};
}

}  // namespace

// Keeps the renderer and the cache without owning them, so both must outlive this object.
SceneRenderer::SceneRenderer(SDL_Renderer* renderer, TextureCache& textures)
    : renderer_(renderer), textures_(textures) {}

// Resets what belongs to one frame. The design area is the bottom entry of the clip stack, and
// each later clip is intersected with the entry below it, so no nested clip can reach into the
// letterbox bars.
void SceneRenderer::BeginFrame(const Letterbox& box) {
    box_ = box;
    triangles_ = 0;
    clips_.clear();
    clips_.push_back(DesignRectToPixels({0, 0, box.design.width, box.design.height}));
    ApplyClip();
}

// With the stack empty DrawNode returns at once, so nodes draw only between BeginFrame and
// EndFrame. The SDL clip is lifted so that it does not limit what is drawn to the renderer
// afterwards.
void SceneRenderer::EndFrame() {
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
}

// Local y runs up and pixel y down, so MaxY gives the top edge. The edges are rounded, not the
// size, so rectangles that share an edge still meet: edges at 10.4 and 20.6 become 10 and 21, a
// width of 11.
SceneRenderer::PixelRect SceneRenderer::DesignRectToPixels(const Rect& rect) const {
    Vec2 topLeft = box_.DesignToPixel({rect.MinX(), rect.MaxY()});
    Vec2 bottomRight = box_.DesignToPixel({rect.MaxX(), rect.MinY()});
    int x0 = static_cast<int>(std::lround(topLeft.x));
    int y0 = static_cast<int>(std::lround(topLeft.y));
    int x1 = static_cast<int>(std::lround(bottomRight.x));
    int y1 = static_cast<int>(std::lround(bottomRight.y));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Hands the innermost clip to SDL. It reads the last entry, so the stack must not be empty.
void SceneRenderer::ApplyClip() {
    const PixelRect& top = clips_.back();
    SDL_Rect rect{top.x, top.y, top.w, top.h};
    SDL_RenderSetClipRect(renderer_, &rect);
}

// Pushes exactly one entry whether or not the node really clips, because EndClip pops one without
// knowing which case it was.
void SceneRenderer::BeginClip(const Node& clip, const DrawState& state) {
    Rect local{0, 0, clip.ContentSize().width, clip.ContentSize().height};
    Affine world = state.world;
    bool clips = true;
    if (auto* clipping = dynamic_cast<const ClippingNode*>(&clip)) {
        const Node* stencil = clipping->Stencil();
        // Without a stencil the content is drawn under the surrounding clip alone.
        if (stencil == nullptr) {
            clips = false;
        } else {
            // The stencil is placed relative to the clipping node, so its own transform is applied
            // first and the node's world transform after it.
            world = state.world * stencil->NodeToParentTransform();
            local = {0, 0, stencil->ContentSize().width, stencil->ContentSize().height};
        }
        if (clipping->IsInverted()) {
            // A rectangle cannot cut a hole: an inverted stencil draws its content unclipped.
            if (!warnedInverted_) {
                // The flag is not reset by BeginFrame, so this is logged once for the renderer's
                // lifetime rather than every frame.
                Log("SceneRenderer: inverted clipping is drawn without clipping");
                warnedInverted_ = true;
            }
            clips = false;
        }
    }
    PixelRect next = clips_.back();
    if (clips) {
        // A rotated clip becomes the upright rectangle around it. It is then cut by the enclosing
        // clip: 0 to 100 with 80 to 150 leaves 80 to 100, a width of 20. Rectangles that do not
        // meet give a negative width, which is held at 0, and DrawNode then skips everything
        // inside.
        PixelRect own = DesignRectToPixels(world.ApplyToRect(local));
        int x0 = std::max(next.x, own.x), y0 = std::max(next.y, own.y);
        int x1 = std::min(next.x + next.w, own.x + own.w),
            y1 = std::min(next.y + next.h, own.y + own.h);
        next = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    clips_.push_back(next);
    ApplyClip();
}

void SceneRenderer::EndClip(const Node&) {
    // The base entry from BeginFrame is never popped, so the design area stays in force.
    if (clips_.size() > 1) {
        clips_.pop_back();
    }
    ApplyClip();
}

// Leaves early when nothing could show, which also saves making textures for nodes that are fully
// transparent or clipped away. The first matching type wins; a node of none of these types draws
// nothing.
void SceneRenderer::DrawNode(const Node& node, const DrawState& state) {
    if (state.opacity == 0 || clips_.empty() || clips_.back().w == 0 || clips_.back().h == 0) {
        return;
    }
    if (auto* sprite = dynamic_cast<const Sprite*>(&node)) {
        DrawSprite(*sprite, state);
    } else if (auto* label = dynamic_cast<const Label*>(&node)) {
        DrawLabel(*label, state);
    } else if (auto* timer = dynamic_cast<const ProgressTimer*>(&node)) {
        DrawProgress(*timer, state);
    } else if (auto* video = dynamic_cast<const VideoPlayer*>(&node)) {
        DrawVideoStandIn(*video, state);
    } else if (auto* box = dynamic_cast<const EditBox*>(&node)) {
        if (box->IsEditing()) {
            DrawCaret(*box, state);
        }
    }
}

// Null tells DrawSprite to fall back to SpriteTexture. The out parameter may already have been set
// by then, so it counts only together with a frame that is not null.
const SpriteFrameCache::Frame* SceneRenderer::SheetFrameOf(const Sprite& sprite,
                                                           const Texture** texture) {
    if (sprite.FrameName().empty()) {
        return nullptr;
    }
    const SpriteFrameCache::Frame* frame = SpriteFrameCache::Find(sprite.FrameName());
    if (frame == nullptr || frame->texture.empty() || frame->rect.size.width <= 0 ||
        frame->rect.size.height <= 0) {
        return nullptr;
    }
    *texture = textures_.Image(frame->texture, sprite.ContentSize(), box_.scale);
    // The sheet's picture must be a real file: a placeholder has no frames in it.
    if (*texture == nullptr || !textures_.IsLoadedFile(frame->texture)) {
        return nullptr;
    }
    return frame;
}

const Texture* SceneRenderer::SpriteTexture(const Sprite& sprite) {
    // A sheet frame without its sheet's picture is drawn from a loose file of the frame's name
    // when there is one, else as the frame's placeholder.
    if (!sprite.FrameName().empty()) {
        return textures_.Image(sprite.FrameName(), sprite.ContentSize(), box_.scale);
    }
    // Looking the image up under the name that was asked for lets the placeholder take its style
    // and its label from that name. The size passed along matters only for placeholders; a real
    // file ignores it.
    if (sprite.IsMissingImage()) {
        return textures_.Image(sprite.RequestedImage(), sprite.ContentSize(), box_.scale);
    }
    return textures_.Image(sprite.ImageName(), sprite.ContentSize(), box_.scale);
}

void SceneRenderer::DrawSprite(const Sprite& sprite, const DrawState& state) {
    const Texture* sheet = nullptr;
    if (const SpriteFrameCache::Frame* frame = SheetFrameOf(sprite, &sheet)) {
        DrawSheetFrame(sprite, *frame, sheet, state);
        return;
    }
    const Texture* texture = SpriteTexture(sprite);
    if (texture == nullptr) {
        return;
    }
    Size size = sprite.ContentSize();
    // Flipping runs the texture coordinates backwards: for a horizontal flip u starts at 1 with
    // width -1, so it goes from 1 to 0 while the rectangle on screen stays the same.
    float u0 = sprite.IsFlippedX() ? 1.0f : 0.0f;
    float v0 = sprite.IsFlippedY() ? 1.0f : 0.0f;
    Rect uv{u0, v0, sprite.IsFlippedX() ? -1.0f : 1.0f, sprite.IsFlippedY() ? -1.0f : 1.0f};
    DrawRect(texture, state, {0, 0, size.width, size.height}, uv, state.color, state.opacity);
}

// A frame cut from its sheet's picture: its rectangle's texture coordinates, turned back a quarter
// when the sheet stores it turned, mirrored as the sprite asks.
void SceneRenderer::DrawSheetFrame(const Sprite& sprite, const SpriteFrameCache::Frame& frame,
                                   const Texture* sheet, const DrawState& state) {
    // The rectangle is in the file's pixels; the texture may have been made smaller.
    const float tw = static_cast<float>(sheet->width) / sheet->fileScale;
    const float th = static_cast<float>(sheet->height) / sheet->fileScale;
    // A frame from 256 to 512 in a file 1024 pixels wide gives u from 0.25 to 0.5, also when the
    // texture was shrunk to 512 pixels with a fileScale of 0.5.
    const float u0 = frame.rect.MinX() / tw, u1 = frame.rect.MaxX() / tw;
    const float v0 = frame.rect.MinY() / th, v1 = frame.rect.MaxY() / th;
    const Size size = sprite.ContentSize();
    // Mirroring swaps the target edges and leaves the texture coordinates alone, so the same swap
    // serves upright and turned frames.
    float left = 0, right = size.width, bottom = 0, top = size.height;
    if (sprite.IsFlippedX()) {
        std::swap(left, right);
    }
    if (sprite.IsFlippedY()) {
        std::swap(bottom, top);
    }
    // DrawRect ties u to local x and v to local y. A turned frame needs them exchanged, so it is
    // given corner by corner as two triangles sharing the diagonal from corner 0 to corner 2.
    if (!frame.rotated) {
        DrawRect(sheet, state, {left, bottom, right - left, top - bottom},
                 {u0, v0, u1 - u0, v1 - v0}, state.color, state.opacity);
        return;
    }
    // Stored turned clockwise: the frame's bottom left is the stored top left, its bottom right
    // the stored bottom left, its top right the stored bottom right.
    const std::vector<Corner> corners{{{left, bottom}, {u0, v0}},
                                      {{right, bottom}, {u0, v1}},
                                      {{right, top}, {u1, v1}},
                                      {{left, top}, {u1, v0}}};
    DrawTriangles(sheet, state, corners, {0, 1, 2, 0, 2, 3}, state.color, state.opacity);
}

void SceneRenderer::DrawLabel(const Label& label, const DrawState& state) {
    const auto& lines = label.Lines();
    // The font size is a divisor below, so zero must not get past here.
    if (lines.empty() || label.FontSize() <= 0) {
        return;
    }
    // Rendered at the window's resolution: the line's pixels map 1:1 when the label is not scaled.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(label.FontSize() * box_.scale)));
    // Taken from the rounded pixel size, not from the window scale, so texture sizes convert back
    // to exact points. Size 15 at scale 1.5 is 22.5, rendered at 23 pixels, which makes 23 / 15
    // pixels a point.
    const float pixelsPerPoint = static_cast<float>(pixelSize) / label.FontSize();
    const float lineHeight = CurrentTextMetrics().LineHeight(label.FontName(), label.FontSize());
    const Size content = label.ContentSize();
    const float textHeight = label.TextSize().height;
    // The y of the first line's upper edge, measured up from the bottom of the content. With
    // content 100 high and text 40 high it is 100 for top alignment, 70 for centre and 40 for
    // bottom.
    float top = content.height;
    if (label.VerticalAlignment() == TextVAlign::Center) {
        top = content.height - (content.height - textHeight) / 2;
    } else if (label.VerticalAlignment() == TextVAlign::Bottom) {
        top = textHeight;
    }
    const Color3 color = Multiply(label.TextColor(), state.color);
    // A thin outline on a small window could round to 0 pixels and vanish, so a requested one is
    // at least 1 pixel.
    const int outline =
        label.OutlineWidth() > 0
            ? std::max(1, static_cast<int>(std::lround(label.OutlineWidth() * pixelsPerPoint)))
            : 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Texture* text = textures_.Text(lines[i], label.FontName(), pixelSize, 0);
        // An empty line has no texture but keeps its place, since the lines below are positioned
        // by their index.
        if (text == nullptr) {
            continue;
        }
        float width = static_cast<float>(text->width) / pixelsPerPoint;
        float height = static_cast<float>(text->height) / pixelsPerPoint;
        float lineTop = top - static_cast<float>(i) * (lineHeight + label.LineSpacing());
        float x = 0;
        if (label.HorizontalAlignment() == TextHAlign::Center) {
            x = (content.width - width) / 2;
        } else if (label.HorizontalAlignment() == TextHAlign::Right) {
            x = content.width - width;
        }
        // Centres the texture within the line's height: with lineTop 70, lineHeight 20 and height
        // 16, y is 52 and the text ends at 68, leaving 2 points on either side.
        float y = lineTop - (lineHeight + height) / 2;
        // The ring goes first so that the text covers its inner part. It starts the outline's
        // width further left and lower than the text, because it extends that far beyond the
        // letters.
        if (outline > 0) {
            if (const Texture* ring =
                    textures_.Text(lines[i], label.FontName(), pixelSize, outline)) {
                float grow = static_cast<float>(outline) / pixelsPerPoint;
                Rect rect{x - grow, y - grow, static_cast<float>(ring->width) / pixelsPerPoint,
                          static_cast<float>(ring->height) / pixelsPerPoint};
                DrawRect(ring, state, rect, {0, 0, 1, 1},
                         Multiply(label.OutlineColor(), state.color), state.opacity);
            }
        }
        DrawRect(text, state, {x, y, width, height}, {0, 0, 1, 1}, color, state.opacity);
    }
}

void SceneRenderer::DrawProgress(const ProgressTimer& timer, const DrawState& state) {
    const Sprite* sprite = timer.GetSprite();
    if (sprite == nullptr || timer.Percentage() <= 0) {
        return;
    }
    const Texture* texture = SpriteTexture(*sprite);
    if (texture == nullptr) {
        return;
    }
    const Size size = timer.ContentSize();
    const float alpha = timer.Percentage() / 100.0f;
    // The state passed in is the timer's, so the inner sprite's own tint and opacity have to be
    // multiplied in here.
    const Color3 color = Multiply(sprite->Color(), state.color);
    const std::uint8_t opacity = Multiply(sprite->Opacity(), state.opacity);
    if (timer.GetType() == ProgressTimer::Type::Bar) {
        // The filled part grows from the midpoint along the change rate; an axis with rate 0 is
        // always whole.
        Vec2 rate = timer.BarChangeRate();
        Vec2 mid = timer.Midpoint();
        // Half the size of the filled part, as a fraction of the whole. With midpoint (0, 0.5),
        // rate (1, 0) and 25 percent the offset is (0.125, 0.5), so x first spans -0.125 to 0.125
        // and y spans 0 to 1.
        Vec2 offset{((1 - rate.x) + alpha * rate.x) / 2, ((1 - rate.y) + alpha * rate.y) / 2};
        Vec2 lo = mid - offset, hi = mid + offset;
        // A part that sticks out is shifted back inside, not cut, so it keeps its full length:
        // -0.125 to 0.125 becomes 0 to 0.25, a quarter of the bar growing from the left.
        if (lo.x < 0) {
            hi.x -= lo.x;
            lo.x = 0;
        }
        if (hi.x > 1) {
            lo.x -= hi.x - 1;
            hi.x = 1;
        }
        if (lo.y < 0) {
            hi.y -= lo.y;
            lo.y = 0;
        }
        if (hi.y > 1) {
            lo.y -= hi.y - 1;
            hi.y = 1;
        }
        Rect local{lo.x * size.width, lo.y * size.height, (hi.x - lo.x) * size.width,
                   (hi.y - lo.y) * size.height};
        // Texture v runs down, so the lowest quarter of the bar, y from 0 to 0.25, takes v from
        // 0.75 to 1. The picture is uncovered in place and not squeezed.
        Rect uv{lo.x, 1 - hi.y, hi.x - lo.x, hi.y - lo.y};
        DrawRect(texture, state, local, uv, color, opacity);
        return;
    }
    // Radial: a fan around the midpoint from twelve o'clock, clockwise (reversed: counter).
    const Vec2 centre = timer.Midpoint();
    const float sweep = alpha * 2 * kPi;
    const float sign = timer.IsReverseDirection() ? -1.0f : 1.0f;
    // The rim needs a point at the start, at the end and at each corner of the square passed
    // between them; without the corners the fan would cut straight across them.
    std::vector<float> angles{0.0f, sweep};
    for (Vec2 corner : {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}}) {
        // Giving atan2 x before y measures the angle from straight up, clockwise, and the sign
        // mirrors it for the reverse direction. From the middle, corner (1, 1) lies at 45 degrees,
        // so a 25 percent sweep has rim points at 0, 45 and 90 degrees.
        float angle = std::atan2(sign * (corner.x - centre.x), corner.y - centre.y);
        if (angle < 0) {
            angle += 2 * kPi;
        }
        if (angle > 0 && angle < sweep) {
            angles.push_back(angle);
        }
    }
    // The corners were added after the end angle, and DrawFan joins neighbouring points, so they
    // must be in order around the rim.
    std::sort(angles.begin(), angles.end());
    std::vector<Corner> fan;
    fan.push_back({{centre.x * size.width, centre.y * size.height}, {centre.x, 1 - centre.y}});
    for (float angle : angles) {
        Vec2 edge = SquareExit(centre, {sign * std::sin(angle), std::cos(angle)});
        fan.push_back({{edge.x * size.width, edge.y * size.height}, {edge.x, 1 - edge.y}});
    }
    DrawFan(texture, state, fan, color, opacity);
}

void SceneRenderer::DrawVideoStandIn(const VideoPlayer& video, const DrawState& state) {
    if (!video.IsPlaceholder()) {
        return;
    }
    // A video that cannot play shows its still for its short stand-in time, or a dark screen.
    const Texture* screen =
        textures_.Image(video.Still().empty() ? "video " + video.FileName() : video.Still(),
                        box_.design, box_.scale);
    DrawState full = state;
    // An identity transform makes local points equal design points, so the picture fills the
    // design area wherever the node stands. The node's opacity still applies, its tint does not.
    full.world = Affine{};
    // A video without a width has no rectangle of its own to fill, so it is treated as full
    // screen.
    if (video.IsFullScreen() || video.ContentSize().width <= 0) {
        DrawRect(screen, full, {0, 0, box_.design.width, box_.design.height}, {0, 0, 1, 1}, kWhite,
                 state.opacity);
    } else {
        Size size = video.ContentSize();
        DrawRect(screen, state, {0, 0, size.width, size.height}, {0, 0, 1, 1}, kWhite,
                 state.opacity);
    }
}

void SceneRenderer::DrawCaret(const EditBox& box, const DrawState& state) {
    // The box is drawn before its text (the label is a child in front of it), so the caret is
    // placed from the label's layout: after the typed text, or at its start while it is empty.
    // It blinks twice a second.
    if ((SDL_GetTicks() / 500) % 2 != 0) {
        return;
    }
    const Label* label = nullptr;
    // Only direct children are searched, and the last label among them is the one used.
    for (const auto& child : box.Children()) {
        if (auto* found = dynamic_cast<const Label*>(child.get())) {
            label = found;
        }
    }
    if (label == nullptr) {
        return;
    }
    const Size content = label->ContentSize();
    // While the box is empty the label's measured width is not that of typed text, so it counts as
    // 0.
    const float typed = box.Text().empty() ? 0 : label->TextSize().width;
    float x = typed;
    if (label->HorizontalAlignment() == TextHAlign::Center) {
        // The right end of centred text: content 200 wide with 50 typed puts the text from 75 to
        // 125 and the caret at 125, or at 100 when nothing is typed.
        x = (content.width + typed) / 2;
    } else if (label->HorizontalAlignment() == TextHAlign::Right) {
        x = content.width;
    }
    const float height = std::min(content.height, box.FontSize() * 1.2f);
    // The caret's position is in the label's local space, so it needs the label's own transform
    // and not the box's.
    DrawState at = label->DrawStateUnder(state.world, state.opacity);
    DrawRect(textures_.White(), at, {x + 1, (content.height - height) / 2, 1.5f, height},
             {0, 0, 1, 1}, box.FontColor(), state.opacity);
}

void SceneRenderer::DrawRect(const Texture* texture, const DrawState& state, Rect local, Rect uv,
                             Color3 color, std::uint8_t alpha) {
    float u0 = uv.origin.x, v0 = uv.origin.y, u1 = uv.origin.x + uv.size.width,
          v1 = uv.origin.y + uv.size.height;
    // A null texture is accepted here, so callers may pass on what the cache returned without
    // checking.
    if (texture == nullptr) {
        return;
    }
    const Affine& m = state.world;
    if (m.b == 0 && m.c == 0 && m.a != 0 && m.d != 0) {
        // Not rotated: a straight copy, which the software renderer blits far faster than it
        // fills triangles. Mirroring (negative scale, flipped uv) becomes the copy's flip.
        Vec2 p0 = box_.DesignToPixel(m.Apply({local.MinX(), local.MinY()}));
        Vec2 p1 = box_.DesignToPixel(m.Apply({local.MaxX(), local.MaxY()}));
        int flip = SDL_FLIP_NONE;
        // Mirrored on screen and mirrored in the texture cancel out, so the copy is flipped only
        // when exactly one of them holds.
        if ((p1.x < p0.x) != (u1 < u0)) {
            flip |= SDL_FLIP_HORIZONTAL;
        }
        // Pixel y runs down: p1 (the top) is above p0 unless mirrored; v runs down as well.
        if ((p1.y > p0.y) != (v1 < v0)) {
            flip |= SDL_FLIP_VERTICAL;
        }
        SDL_FRect dst{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::abs(p1.x - p0.x),
                      std::abs(p1.y - p0.y)};
        const float tw = static_cast<float>(texture->width),
                    th = static_cast<float>(texture->height);
        // Both edges are rounded and the size is their difference, so neighbouring cuts neither
        // overlap nor leave a gap in the texture's pixels.
        SDL_Rect src{static_cast<int>(std::lround(std::min(u0, u1) * tw)),
                     static_cast<int>(std::lround(std::min(v0, v1) * th)), 0, 0};
        src.w = static_cast<int>(std::lround(std::max(u0, u1) * tw)) - src.x;
        src.h = static_cast<int>(std::lround(std::max(v0, v1) * th)) - src.y;
        // A slice that rounds to no pixels is not drawn: 1 percent of a texture 40 pixels wide
        // ends at 0.4, which rounds to 0.
        if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) {
            return;
        }
        // A copy has no vertices to carry a colour, so tint and alpha are set on the texture
        // itself. They stay there after the draw, and cached textures are shared, so every copy
        // sets them anew.
        SDL_SetTextureColorMod(texture->texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture->texture, alpha);
        // Blending can be left out only when both the picture and the draw are fully opaque; the
        // result is the same without reading the pixels underneath.
        SDL_SetTextureBlendMode(texture->texture, texture->opaque && alpha == 255
                                                      ? SDL_BLENDMODE_NONE
                                                      : SDL_BLENDMODE_BLEND);
        SDL_RenderCopyExF(renderer_, texture->texture, &src, &dst, 0, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
        // Counted as the two triangles it replaces, so the total does not depend on which path was
        // taken.
        triangles_ += 2;
        return;
    }
    // uv's v runs down the texture; local y runs up.
    std::vector<Corner> corners{{{local.MinX(), local.MinY()}, {u0, v1}},
                                {{local.MaxX(), local.MinY()}, {u1, v1}},
                                {{local.MaxX(), local.MaxY()}, {u1, v0}},
                                {{local.MinX(), local.MaxY()}, {u0, v0}}};
    DrawTriangles(texture, state, corners, {0, 1, 2, 0, 2, 3}, color, alpha);
}

void SceneRenderer::DrawFan(const Texture* texture, const DrawState& state,
                            const std::vector<Corner>& fan, Color3 color, std::uint8_t alpha) {
    std::vector<int> indices;
    // Each pair of neighbouring rim points forms a triangle with point 0, so four points give two
    // triangles. Fewer than three points give no indices, and DrawTriangles then returns without
    // drawing.
    for (size_t i = 1; i + 1 < fan.size(); ++i) {
        indices.insert(indices.end(), {0, static_cast<int>(i), static_cast<int>(i + 1)});
    }
    DrawTriangles(texture, state, fan, indices, color, alpha);
}

void SceneRenderer::DrawTriangles(const Texture* texture, const DrawState& state,
                                  const std::vector<Corner>& corners,
                                  const std::vector<int>& indices, Color3 color,
                                  std::uint8_t alpha) {
    if (texture == nullptr || indices.empty()) {
        return;
    }
    // The colour travels in the vertices here, so the tint and alpha that DrawRect may have left
    // on the shared texture are set back to neutral.
    SDL_SetTextureColorMod(texture->texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture->texture, 255);
    // DrawRect may have left blending off on this texture, and a faded draw would then come out
    // solid.
    SDL_SetTextureBlendMode(texture->texture, SDL_BLENDMODE_BLEND);
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(corners.size());
    for (const Corner& corner : corners) {
        // Local points go through the node's transform to design space and then to pixels. The
        // vertices keep the order of the corners, because the indices refer to it.
        Vec2 pixel = box_.DesignToPixel(state.world.Apply(corner.local));
        vertices.push_back(
            {{pixel.x, pixel.y}, {color.r, color.g, color.b, alpha}, {corner.uv.x, corner.uv.y}});
    }
    SDL_RenderGeometry(renderer_, texture->texture, vertices.data(),
                       static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
    triangles_ += static_cast<int>(indices.size() / 3);
}

}  // namespace engine::sdl
