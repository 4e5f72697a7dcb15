/*
 * Fits the design into a window with one scale factor and turns window pixels into points held
 * inside the design.
 */
#include "engine/sdl/Letterbox.h"

#include <algorithm>

namespace engine::sdl {

Letterbox Letterbox::Fit(Size design, float windowWidth, float windowHeight) {
    Letterbox box;
    box.design = design;
    // Scale stays 1 here, so PixelToDesign has no zero to divide by.
    if (design.width <= 0 || design.height <= 0 || windowWidth <= 0 || windowHeight <= 0) {
        return box;
    }
    // For 394 x 700 in 788 x 1600: min(2, 2.29) = 2, x = 0, y = 100.
    box.scale = std::min(windowWidth / design.width, windowHeight / design.height);
    box.x = (windowWidth - design.width * box.scale) / 2;
    box.y = (windowHeight - design.height * box.scale) / 2;
    return box;
}

Vec2 Letterbox::ClampedPixelToDesign(Vec2 pixel) const {
    Vec2 point = PixelToDesign(pixel);
    return {std::clamp(point.x, 0.0f, design.width), std::clamp(point.y, 0.0f, design.height)};
}

}  // namespace engine::sdl
