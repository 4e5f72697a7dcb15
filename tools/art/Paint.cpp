/*
 * Draws the basic shapes that pictures are put together from, on cairo contexts that a Canvas sets
 * up at two pixels a point. The path builders leave a path on the context, FillLit and FillFlat
 * paint it and keep it, and Outline strokes and clears it, so the order is build, fill, outline.
 * The current path is therefore shared state: after a fill with no outline it has to be dropped
 * with cairo_new_path, or it may be painted again with what follows.
 */
#include "Paint.h"

#include <algorithm>
#include <cmath>

namespace art {

RacePalette PaletteOf(int race) {
    switch (race) {
        case 1:
            return {Colour::Rgb(62, 112, 204), Colour::Rgb(240, 196, 70), ink::kSkin,
                    Colour::Rgb(30, 52, 110)};
        case 2:
            return {Colour::Rgb(60, 160, 96), Colour::Rgb(170, 222, 110),
                    Colour::Rgb(240, 220, 180), Colour::Rgb(24, 80, 52)};
        default:
            return {Colour::Rgb(186, 40, 62), Colour::Rgb(122, 54, 160), Colour::Rgb(226, 120, 110),
                    Colour::Rgb(70, 16, 40)};
    }
}

Canvas::Canvas(double w, double h) : w_(w), h_(h) {
    // Rounded, not cut: 10.3 points become 20.6 and then 21 pixels. The floor of 1 keeps a zero
    // size from giving an empty surface.
    const int pw = std::max(1, static_cast<int>(std::lround(w * 2)));
    const int ph = std::max(1, static_cast<int>(std::lround(h * 2)));
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, 2, 2);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

bool Canvas::Save(const std::string& path) const {
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // A radius above half the shorter side would make the corner arcs overlap; an 8 x 24 box asked
    // for 20 gets 4.
    r = std::min({r, w / 2, h / 2});
    cairo_new_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    // The floor of 0.01 matters at radius 0: a zero scale cannot be inverted and would put the
    // context in an error state.
    cairo_scale(cr, std::max(rx, 0.01), std::max(ry, 0.01));
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The path survives the restore but the scale does not, so a later stroke has the same width
    // all round.
    cairo_restore(cr);
    cairo_close_path(cr);
}

void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points, double turn) {
    cairo_new_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Outer and inner corners alternate at steps of pi / points; 4 points give 8 corners, 45
        // degrees apart, the first straight up when turn is 0.
        const double a = turn - M_PI / 2 + i * M_PI / points;
        const double r = i % 2 == 0 ? outer : inner;
        if (i == 0) {
            cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        } else {
            cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        }
    }
    cairo_close_path(cr);
}

void FillLit(cairo_t* cr, Colour c, double top, double bottom, double light) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, top, 0, bottom);
    const Colour hi = c.Lighter(light);
    const Colour lo = c.Darker(0.12);
    cairo_pattern_add_color_stop_rgba(p, 0, hi.r, hi.g, hi.b, hi.a);
    cairo_pattern_add_color_stop_rgba(p, 0.55, c.r, c.g, c.b, c.a);
    cairo_pattern_add_color_stop_rgba(p, 1, lo.r, lo.g, lo.b, lo.a);
    cairo_set_source(cr, p);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(p);
}

void FillFlat(cairo_t* cr, Colour c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_fill_preserve(cr);
}

void Outline(cairo_t* cr, double width, Colour c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

void InkedRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Colour c,
                    double outline) {
    RoundRect(cr, x, y, w, h, r);
    FillLit(cr, c, y, y + h);
    if (outline > 0) {
        Outline(cr, outline);
    } else {
        cairo_new_path(cr);
    }
}

void InkedEllipse(cairo_t* cr, double cx, double cy, double rx, double ry, Colour c,
                  double outline) {
    Ellipse(cr, cx, cy, rx, ry);
    FillLit(cr, c, cy - ry, cy + ry);
    if (outline > 0) {
        Outline(cr, outline);
    } else {
        cairo_new_path(cr);
    }
}

void Glow(cairo_t* cr, double cx, double cy, double radius, Colour c) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
    cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, c.a);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, p);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void SkyGradient(cairo_t* cr, double w, double h, Colour top, Colour bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    // The rectangle is added to the current path, so call this with an empty one.
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

}  // namespace art
