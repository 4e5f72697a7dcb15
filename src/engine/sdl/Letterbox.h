#pragma once

#include "engine/Geometry.h"

namespace engine::sdl {

// Where the 394 x 700 design sits in a window: scaled by one factor so that all of it shows, and
// centred, with black bars on the two sides that are left over. Design points have their origin at
// the bottom left and y up; window pixels have theirs at the top left and y down.
struct Letterbox {
    float x = 0;      // left edge of the design area, window pixels
    float y = 0;      // top edge
    float scale = 1;  // window pixels per design point
    Size design{394, 700};

    static Letterbox Fit(Size design, float windowWidth, float windowHeight);

    float Width() const { return design.width * scale; }
    float Height() const { return design.height * scale; }
    Vec2 DesignToPixel(Vec2 point) const {
        return {x + point.x * scale, y + (design.height - point.y) * scale};
    }
    Vec2 PixelToDesign(Vec2 pixel) const {
        return {(pixel.x - x) / scale, design.height - (pixel.y - y) / scale};
    }
    bool ContainsPixel(Vec2 pixel) const {
        return pixel.x >= x && pixel.y >= y && pixel.x < x + Width() && pixel.y < y + Height();
    }
    // The design point of a pixel, moved onto the design area's edge when it lies in a bar (a
    // finger dragged off the game still moves along its border).
    Vec2 ClampedPixelToDesign(Vec2 pixel) const;
};

}  // namespace engine::sdl
