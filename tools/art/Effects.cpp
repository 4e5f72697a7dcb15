/*
 * Paints hit effects onto a cairo context: a curved slash, and one frame of a widening burst. Both
 * centre themselves in a w by h box, take most of their sizes from its width and get their tint
 * from the same race colour. A burst frame depends on its arguments alone, so the frames of a
 * sheet can be drawn in whatever order suits.
 */
#include "Effects.h"

#include <cmath>

namespace art {
namespace {

Colour EffectColour(int race) {
    return race == 1   ? Colour::Rgb(255, 236, 140)
           : race == 2 ? Colour::Rgb(150, 255, 150)
                       : Colour::Rgb(230, 110, 255);
}

}  // namespace

void DrawSlash(cairo_t* cr, double w, double h, int race) {
    const Colour c = EffectColour(race);
    const double cx = w / 2, cy = h / 2, r = w * 0.42;
    // A crescent: two arcs meeting at the tips, bright at its middle.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, M_PI * 0.85, M_PI * 2.15);
    // The return arc runs backwards around a centre 0.18 r lower with a smaller radius, which
    // leaves the blade 0.28 r thick at the top and almost nothing at the tips.
    cairo_arc_negative(cr, cx, cy + r * 0.18, r * 0.9, M_PI * 2.12, M_PI * 0.88);
    cairo_close_path(cr);
    cairo_pattern_t* p = cairo_pattern_create_linear(cx - r, 0, cx + r, 0);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0);
    cairo_pattern_add_color_stop_rgba(p, 0.5, 1, 1, 1, 0.95);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r * 1.02, M_PI * 1.2, M_PI * 1.8);
    Outline(cr, 1.2, c.WithAlpha(0.8));
}

void DrawBurst(cairo_t* cr, double w, double h, int race, int variant, int frame, int frames) {
    const Colour c = EffectColour(race);
    // Three frames give t = 0, 0.5 and 1, so reach grows from 0.18 w through 0.32 w to 0.46 w
    // while fade drops from 1 to 0.4. A single frame takes the midpoint, which avoids dividing by
    // zero.
    const double t = frames > 1 ? static_cast<double>(frame) / (frames - 1) : 0.5;
    const double cx = w / 2, cy = h / 2;
    const double reach = w * (0.18 + 0.28 * t);
    const double fade = 1.0 - 0.6 * t;
    if (frame == 0) {
        Glow(cr, cx, cy, w * 0.22, Colour::Rgb(255, 255, 255, 0.7));
    }
    const int rays = variant == 0 ? 8 : 6;
    for (int i = 0; i < rays; ++i) {
        const double a = i * 2 * M_PI / rays + variant * 0.3 + t * 0.4;
        const double inner = reach * (0.35 + 0.2 * t);
        cairo_move_to(cr, cx + inner * std::cos(a), cy + inner * std::sin(a));
        cairo_line_to(cr, cx + reach * std::cos(a), cy + reach * std::sin(a));
    }
    cairo_set_line_width(cr, w * (0.05 - 0.025 * t));
    cairo_set_source_rgba(cr, c.r, c.g, c.b, fade);
    cairo_stroke(cr);
    if (variant == 1) {
        // A ring that widens and thins.
        cairo_arc(cr, cx, cy, reach * 0.8, 0, 2 * M_PI);
        cairo_set_line_width(cr, w * (0.04 - 0.03 * t));
        cairo_set_source_rgba(cr, 1, 1, 1, fade * 0.8);
        cairo_stroke(cr);
    }
    for (int i = 0; i < 5; ++i) {
        const double a = i * 1.9 + variant;
        const double d = reach * (0.7 + 0.25 * std::sin(i * 2.3));
        Star(cr, cx + d * std::cos(a), cy + d * std::sin(a), w * 0.05 * fade, w * 0.015, 4, t);
        cairo_set_source_rgba(cr, 1, 1, 1, fade);
        cairo_fill(cr);
    }
}

}  // namespace art
