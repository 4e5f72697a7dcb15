/*
 * Paints the parts of a game's screens onto a cairo context: buttons, frames, gauges, icons,
 * emblems, treasures, shop goods and the title lettering. Each public painter fills a w by h box
 * whose corner is the origin, so a caller places it by moving the context first. Coin, GemShape,
 * Bolt and Sword paint small motifs around a centre and are shared by the larger pictures. The
 * usual step is to lay a path, fill it and then outline it. The path belongs to the shared
 * context, so one left behind could join the next shape, which is why some steps clear it.
 */
#include "Interface.h"

#include <cmath>

#include "Figures.h"

namespace art {
namespace {

// Taking doubles lets callers mix integer and floating arguments, as in Min(h * 0.35, 10), which
// std::min would reject without a cast.
double Min(double a, double b) {
    return a < b ? a : b;
}

void Coin(cairo_t* cr, double cx, double cy, double r, Colour c) {
    // Line widths shrink with the coin so that small ones aren't swallowed by their outline: r = 4
    // gives 0.6, and from r = 10 on the width stays at 1.5.
    InkedEllipse(cr, cx, cy, r, r, c, Min(1.5, r * 0.15));
    Ellipse(cr, cx, cy, r * 0.68, r * 0.68);
    Outline(cr, Min(1.2, r * 0.12), c.Darker(0.35));
    Star(cr, cx, cy, r * 0.38, r * 0.16, 4);
    FillFlat(cr, c.Lighter(0.5));
    // No outline follows the star's fill, so its path is dropped here before the caller draws
    // anything else.
    cairo_new_path(cr);
}

// The gem is widest 0.3 r above its centre, with a flat top at 0.85 r and its point r below, so it
// hangs slightly lower than its centre suggests.
void GemShape(cairo_t* cr, double cx, double cy, double r, Colour c) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx - r, cy - r * 0.3);
    cairo_line_to(cr, cx - r * 0.55, cy - r * 0.85);
    cairo_line_to(cr, cx + r * 0.55, cy - r * 0.85);
    cairo_line_to(cr, cx + r, cy - r * 0.3);
    cairo_line_to(cr, cx, cy + r);
    cairo_close_path(cr);
    FillLit(cr, c, cy - r, cy + r, 0.5);
    Outline(cr, Min(1.4, r * 0.14));
    // The facets are open lines in a single path: one across the widest part, then a V from there
    // down to the point. They are stroked thinner than the rim.
    cairo_move_to(cr, cx - r, cy - r * 0.3);
    cairo_line_to(cr, cx + r, cy - r * 0.3);
    cairo_move_to(cr, cx - r * 0.3, cy - r * 0.3);
    cairo_line_to(cr, cx, cy + r);
    cairo_line_to(cr, cx + r * 0.3, cy - r * 0.3);
    Outline(cr, Min(0.8, r * 0.08), c.Darker(0.4));
    Star(cr, cx - r * 0.45, cy - r * 0.55, r * 0.2, r * 0.06, 4);
    FillFlat(cr, ink::kWhite);
    cairo_new_path(cr);
}

// Here s is half the height. The two sideways jogs, at 0.1 s below and 0.15 s above the centre,
// give the zigzag.
void Bolt(cairo_t* cr, double cx, double cy, double s, Colour c) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx + s * 0.15, cy - s);
    cairo_line_to(cr, cx - s * 0.5, cy + s * 0.1);
    cairo_line_to(cr, cx - s * 0.02, cy + s * 0.1);
    cairo_line_to(cr, cx - s * 0.2, cy + s);
    cairo_line_to(cr, cx + s * 0.5, cy - s * 0.15);
    cairo_line_to(cr, cx + s * 0.05, cy - s * 0.15);
    cairo_close_path(cr);
    FillLit(cr, c, cy - s, cy + s, 0.5);
    Outline(cr, Min(1.3, s * 0.12));
}

// Moves the origin to the centre and turns the axes, so the sword can be described upright: blade
// from -0.5 to 0.2 of the length, guard to 0.27, grip to 0.47. The angle is in radians and turns
// clockwise on the screen; 0 points the blade up.
void Sword(cairo_t* cr, double cx, double cy, double len, double angle) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, angle);
    cairo_new_path(cr);
    cairo_move_to(cr, 0, -len * 0.5);
    cairo_line_to(cr, len * 0.07, -len * 0.38);
    cairo_line_to(cr, len * 0.07, len * 0.2);
    cairo_line_to(cr, -len * 0.07, len * 0.2);
    cairo_line_to(cr, -len * 0.07, -len * 0.38);
    cairo_close_path(cr);
    FillLit(cr, ink::kSilver, -len * 0.5, len * 0.2, 0.5);
    Outline(cr, Min(1.2, len * 0.05));
    InkedRoundRect(cr, -len * 0.2, len * 0.2, len * 0.4, len * 0.07, 1, ink::kGold,
                   Min(1.0, len * 0.04));
    InkedRoundRect(cr, -len * 0.05, len * 0.27, len * 0.1, len * 0.2, 1, ink::kWood,
                   Min(1.0, len * 0.04));
    // Without this the shift and turn would carry over into everything the caller draws next, such
    // as the second of two crossed swords.
    cairo_restore(cr);
}

}  // namespace

// Only Pressed and On change the drawing; any other state shows the plain face in the base colour,
// so a caller conveys it through that colour.
void DrawButton(cairo_t* cr, double w, double h, ButtonState state, Colour base) {
    const double r = Min(h * 0.35, 10);
    const bool pressed = state == ButtonState::Pressed;
    const Colour fill = pressed ? base.Darker(0.3) : base;
    // At h = 40 a raised button has its face from 1 to 36 and its lip down to 39, so 3 points of
    // lip show. Pressed, both shapes run from 2 to 39 and the face hides the lip, which makes the
    // button look pushed in.
    const double lip = pressed ? 1 : Min(3, h * 0.1);
    // The dark lip under the button, then its face.
    RoundRect(cr, 1, 1 + lip, w - 2, h - 2 - lip, r);
    FillFlat(cr, fill.Darker(0.45));
    // Drops the path of the lip so that the face is filled and outlined by itself.
    cairo_new_path(cr);
    RoundRect(cr, 1, pressed ? 2 : 1, w - 2, h - 2 - lip, r);
    FillLit(cr, fill, 1, h - lip, pressed ? 0.05 : 0.22);
    Outline(cr, 1.3);
    if (state == ButtonState::On) {
        // A gold rim marks the live button.
        RoundRect(cr, 2.5, 2.5, w - 5, h - 5 - lip, r - 1.5);
        Outline(cr, 1.0, ink::kGold.WithAlpha(0.8));
    }
}

void DrawBoard(cairo_t* cr, double w, double h) {
    const double r = Min(16, Min(w, h) * 0.12);
    RoundRect(cr, 2, 2, w - 4, h - 4, r);
    FillLit(cr, ink::kWood, 0, h, 0.15);
    Outline(cr, 2);
    // The sheet lies 5 points further in than the frame, and its corners are 4 points tighter so
    // that the border keeps a similar width around the bends.
    RoundRect(cr, 7, 7, w - 14, h - 14, r - 4);
    FillLit(cr, ink::kParchment, 7, h - 7, 0.3);
    Outline(cr, 1.2, ink::kWood.Darker(0.2));
    // The two loops pair each x with each y, which puts one stud in every corner, 10 points from
    // both edges.
    for (double x : {10.0, w - 10}) {
        for (double y : {10.0, h - 10}) {
            InkedEllipse(cr, x, y, 2.5, 2.5, ink::kGold, 0.8);
        }
    }
}

void DrawPanel(cairo_t* cr, double w, double h, double radius, double alpha) {
    const Colour deep = Colour::Rgb(30, 34, 70, alpha);
    // The radius is held to half the shorter side, since larger corner arcs would overlap. A
    // radius of 40 on a 120 by 30 panel becomes 15 and gives round ends.
    RoundRect(cr, 1, 1, w - 2, h - 2, Min(radius, Min(w, h) / 2));
    FillLit(cr, deep, 0, h, 0.18);
    // The rim takes the same alpha as the fill, so the panel fades as a whole.
    Outline(cr, 1.5, ink::kGold.Darker(0.25).WithAlpha(alpha));
}

void DrawTab(cairo_t* cr, double w, double h, bool selected) {
    if (selected) {
        // The glow is painted first so that the tab covers its middle. The selected face is also
        // larger, inset by 2 and 1 points where the other tab uses 3 on every side.
        Glow(cr, w / 2, h / 2, w * 0.55, Colour::Rgb(255, 220, 120, 0.6));
        RoundRect(cr, 2, 1, w - 4, h - 2, 9);
        FillLit(cr, Colour::Rgb(46, 110, 190), 0, h, 0.25);
        Outline(cr, 2.0, ink::kGold);
        RoundRect(cr, 4.5, 3.5, w - 9, h - 7, 7);
        Outline(cr, 1.0, ink::kWhite.WithAlpha(0.6));
    } else {
        RoundRect(cr, 3, 3, w - 6, h - 6, 8);
        FillLit(cr, Colour::Rgb(44, 44, 62), 0, h, 0.1);
        Outline(cr, 1.2, Colour::Rgb(120, 120, 140));
    }
}

void DrawGauge(cairo_t* cr, double w, double h, Colour c) {
    // The inset of half a point leaves room for the outer half of the outline, which is at most 1
    // wide, so the box edge doesn't cut it.
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, h / 2);
    FillLit(cr, c, 0, h, 0.45);
    Outline(cr, Min(1.0, h * 0.12), c.Darker(0.5));
}

void DrawGaugeMask(cairo_t* cr, double w, double h) {
    // Unlike the gauge itself, this shape has no inset and no outline. It fills the box to its
    // edges and so also takes in the gauge's rim.
    RoundRect(cr, 0, 0, w, h, h / 2);
    FillFlat(cr, ink::kWhite);
    cairo_new_path(cr);
}

void DrawSlot(cairo_t* cr, double w, double h, bool active) {
    RoundRect(cr, 1, 1, w - 2, h - 2, Min(8, h / 3));
    FillLit(cr, active ? Colour::Rgb(44, 52, 96) : Colour::Rgb(70, 70, 80), 0, h, 0.12);
    Outline(cr, 1.2, active ? ink::kGold.Darker(0.2) : Colour::Rgb(140, 140, 150));
}

void DrawField(cairo_t* cr, double w, double h) {
    RoundRect(cr, 1, 1, w - 2, h - 2, Min(6, h / 3));
    FillFlat(cr, Colour::Rgb(252, 250, 244));
    Outline(cr, 1.4, ink::kWood);
}

void DrawToast(cairo_t* cr, double w, double h) {
    RoundRect(cr, 1, 1, w - 2, h - 2, Min(14, h / 3));
    FillFlat(cr, Colour::Rgb(20, 20, 36, 0.88));
    Outline(cr, 1.5, ink::kGold.WithAlpha(0.8));
}

void DrawToggle(cairo_t* cr, double w, double h, ButtonState state) {
    // Only On gets the green. A Pressed toggle starts from the off colour, which DrawButton then
    // darkens.
    DrawButton(cr, w, h, state,
               state == ButtonState::On ? Colour::Rgb(30, 128, 70) : ButtonColours::Off());
}

void DrawRound(cairo_t* cr, double w, double h, Colour c, bool pressed) {
    // The margin of 1.5 leaves room for half of the 1.4 outline when the button isn't pressed.
    const double r = Min(w, h) / 2 - 1.5;
    InkedEllipse(cr, w / 2, h / 2 + (pressed ? 1 : 0), r, r, pressed ? c.Darker(0.3) : c, 1.4);
}

// With s at 0.42 of the shorter side, a shape reaching s from the centre leaves a margin of 8
// percent all round. The switch has no default, so a value without a case paints nothing.
void DrawIcon(cairo_t* cr, double w, double h, Icon icon) {
    const double cx = w / 2, cy = h / 2, s = Min(w, h) * 0.42;
    switch (icon) {
        case Icon::Silver:
            Coin(cr, cx, cy, s, ink::kSilver);
            break;
        case Icon::Gold:
            Coin(cr, cx, cy, s, ink::kGold);
            break;
        case Icon::Gem:
            GemShape(cr, cx, cy, s, Colour::Rgb(220, 60, 160));
            break;
        case Icon::Gear: {
            // An inner radius as large as 0.72 of the outer one turns the star's points into short
            // teeth.
            Star(cr, cx, cy, s, s * 0.72, 8);
            FillLit(cr, ink::kSilver, cy - s, cy + s);
            Outline(cr, 1.3);
            InkedEllipse(cr, cx, cy, s * 0.35, s * 0.35, Colour::Rgb(60, 70, 100), 1.2);
            break;
        }
        case Icon::Trophy: {
            cairo_new_path(cr);
            cairo_move_to(cr, cx - s * 0.7, cy - s * 0.8);
            cairo_line_to(cr, cx + s * 0.7, cy - s * 0.8);
            cairo_curve_to(cr, cx + s * 0.7, cy + s * 0.1, cx + s * 0.3, cy + s * 0.3, cx,
                           cy + s * 0.3);
            cairo_curve_to(cr, cx - s * 0.3, cy + s * 0.3, cx - s * 0.7, cy + s * 0.1, cx - s * 0.7,
                           cy - s * 0.8);
            cairo_close_path(cr);
            FillLit(cr, ink::kGold, cy - s, cy + s * 0.3, 0.5);
            Outline(cr, 1.3);
            InkedRoundRect(cr, cx - s * 0.12, cy + s * 0.3, s * 0.24, s * 0.35, 1, ink::kGold, 1.0);
            InkedRoundRect(cr, cx - s * 0.5, cy + s * 0.65, s, s * 0.25, 1.5, ink::kWood, 1.2);
            break;
        }
        case Icon::Podium: {
            // The bars differ in their tops but all end at cy + 0.8 s, so a change to one bar's
            // top needs the opposite change to its height.
            const double bw = s * 0.6;
            InkedRoundRect(cr, cx - bw * 1.5, cy, bw, s * 0.8, 1, ink::kSilver, 1.2);
            InkedRoundRect(cr, cx - bw * 0.5, cy - s * 0.4, bw, s * 1.2, 1, ink::kGold, 1.2);
            InkedRoundRect(cr, cx + bw * 0.5, cy + s * 0.25, bw, s * 0.55, 1,
                           Colour::Rgb(210, 140, 80), 1.2);
            Star(cr, cx, cy - s * 0.75, s * 0.3, s * 0.13, 5);
            FillFlat(cr, ink::kGold);
            Outline(cr, 1.0);
            break;
        }
        case Icon::Castle: {
            InkedRoundRect(cr, cx - s, cy - s * 0.2, s * 2, s, 1, Colour::Rgb(150, 140, 160), 1.2);
            // Towers 0.5 s wide stand 0.7 s apart, which leaves gaps of 0.2 s. They end 0.1 s
            // below the top of the wall, so no seam shows between them.
            for (int i = -1; i <= 1; ++i) {
                InkedRoundRect(cr, cx + i * s * 0.7 - s * 0.25, cy - s * 0.7, s * 0.5, s * 0.6, 1,
                               Colour::Rgb(170, 160, 180), 1.2);
            }
            InkedRoundRect(cr, cx - s * 0.25, cy + s * 0.2, s * 0.5, s * 0.6, s * 0.25, ink::kWood,
                           1.0);
            break;
        }
        case Icon::Swords:
            Sword(cr, cx, cy, s * 2, 0.7);
            Sword(cr, cx, cy, s * 2, -0.7);
            break;
        case Icon::Lock: {
            cairo_new_path(cr);
            // The angles from pi to 2 pi draw the upper half of the circle. Two strokes of 0.35 s
            // and 0.2 s leave an edge of 0.075 s on each side, and the body painted afterwards
            // covers the feet of the shackle.
            cairo_arc(cr, cx, cy - s * 0.2, s * 0.5, M_PI, 2 * M_PI);
            Outline(cr, s * 0.35);
            cairo_arc(cr, cx, cy - s * 0.2, s * 0.5, M_PI, 2 * M_PI);
            Outline(cr, s * 0.2, ink::kSilver);
            InkedRoundRect(cr, cx - s * 0.8, cy - s * 0.2, s * 1.6, s * 1.1, s * 0.2, ink::kGold,
                           1.4);
            InkedEllipse(cr, cx, cy + s * 0.25, s * 0.15, s * 0.2, ink::kOutline, 0);
            break;
        }
        case Icon::Cross: {
            InkedEllipse(cr, cx, cy, s, s, Colour::Rgb(190, 50, 50), 1.4);
            cairo_move_to(cr, cx - s * 0.4, cy - s * 0.4);
            cairo_line_to(cr, cx + s * 0.4, cy + s * 0.4);
            cairo_move_to(cr, cx + s * 0.4, cy - s * 0.4);
            cairo_line_to(cr, cx - s * 0.4, cy + s * 0.4);
            Outline(cr, s * 0.25, ink::kWhite);
            break;
        }
        case Icon::Question: {
            InkedEllipse(cr, cx, cy, s, s, Colour::Rgb(40, 120, 190), 1.3);
            cairo_new_path(cr);
            // The arc goes over the top and stops at the lower right; the line then continues from
            // there to the middle as the stem. A new path between the two would break the hook.
            cairo_arc(cr, cx, cy - s * 0.25, s * 0.35, M_PI * 1.1, M_PI * 2.3);
            cairo_line_to(cr, cx, cy + s * 0.2);
            Outline(cr, s * 0.2, ink::kWhite);
            InkedEllipse(cr, cx, cy + s * 0.55, s * 0.12, s * 0.12, ink::kWhite, 0);
            break;
        }
        case Icon::Check: {
            InkedRoundRect(cr, cx - s, cy - s, s * 2, s * 2, s * 0.3, ink::kWhite, 1.3);
            cairo_move_to(cr, cx - s * 0.6, cy);
            cairo_line_to(cr, cx - s * 0.15, cy + s * 0.5);
            cairo_line_to(cr, cx + s * 0.7, cy - s * 0.6);
            Outline(cr, s * 0.3, Colour::Rgb(30, 150, 70));
            break;
        }
        case Icon::Share: {
            InkedRoundRect(cr, cx - s, cy - s, s * 2, s * 2, s * 0.4, Colour::Rgb(60, 90, 170),
                           1.2);
            for (auto [x, y] : {std::pair{-0.45, 0.0}, {0.45, -0.45}, {0.45, 0.45}}) {
                InkedEllipse(cr, cx + x * s, cy + y * s, s * 0.2, s * 0.2, ink::kWhite, 0);
            }
            // The line visits the same three positions as the dots above, with the left one in the
            // middle, so moving a dot means moving its corner here too.
            cairo_move_to(cr, cx + 0.45 * s, cy - 0.45 * s);
            cairo_line_to(cr, cx - 0.45 * s, cy);
            cairo_line_to(cr, cx + 0.45 * s, cy + 0.45 * s);
            Outline(cr, s * 0.12, ink::kWhite);
            break;
        }
        case Icon::SilverPot: {
            InkedEllipse(cr, cx, cy + s * 0.15, s * 0.85, s * 0.75, Colour::Rgb(150, 110, 70), 1.3);
            InkedRoundRect(cr, cx - s * 0.4, cy - s * 0.75, s * 0.8, s * 0.3, s * 0.1,
                           Colour::Rgb(130, 90, 60), 1.1);
            Coin(cr, cx, cy + s * 0.2, s * 0.38, ink::kSilver);
            break;
        }
        case Icon::Chest: {
            InkedRoundRect(cr, cx - s, cy - s * 0.1, s * 2, s * 0.95, 2, ink::kWood, 1.3);
            cairo_new_path(cr);
            cairo_move_to(cr, cx - s, cy - s * 0.1);
            // A curve like this rises three quarters of the way to its control points: from -0.1 s
            // towards -0.9 s the lid peaks at -0.7 s.
            cairo_curve_to(cr, cx - s, cy - s * 0.9, cx + s, cy - s * 0.9, cx + s, cy - s * 0.1);
            cairo_close_path(cr);
            FillLit(cr, ink::kWood.Lighter(0.15), cy - s * 0.8, cy);
            Outline(cr, 1.3);
            InkedRoundRect(cr, cx - s * 0.15, cy - s * 0.3, s * 0.3, s * 0.4, 1, ink::kGold, 1.0);
            // The glow is painted last and so lies over the lid, as light on the chest and not
            // behind it.
            Glow(cr, cx, cy - s * 0.4, s * 0.9, Colour::Rgb(255, 230, 120, 0.5));
            break;
        }
        case Icon::Speed: {
            // Two chevrons: the game runs twice as fast.
            for (double dx : {-0.45, 0.25}) {
                cairo_new_path(cr);
                // The first chevron spans -0.75 s to -0.1 s and the second -0.05 s to 0.6 s, which
                // keeps a narrow gap between them.
                cairo_move_to(cr, cx + dx * s - s * 0.3, cy - s * 0.75);
                cairo_line_to(cr, cx + dx * s + s * 0.35, cy);
                cairo_line_to(cr, cx + dx * s - s * 0.3, cy + s * 0.75);
                cairo_line_to(cr, cx + dx * s - s * 0.05, cy);
                cairo_close_path(cr);
                FillLit(cr, Colour::Rgb(80, 200, 255), cy - s, cy + s, 0.5);
                Outline(cr, 1.2);
            }
            break;
        }
        case Icon::Auto: {
            // A tapping hand in a circling arrow.
            cairo_new_path(cr);
            // The arc leaves the upper right of the circle open, and the arrowhead below is placed
            // at that gap. Changing the angles means moving the arrowhead too.
            cairo_arc(cr, cx, cy, s * 0.8, -M_PI * 0.2, M_PI * 1.5);
            Outline(cr, s * 0.3);
            cairo_arc(cr, cx, cy, s * 0.8, -M_PI * 0.2, M_PI * 1.5);
            Outline(cr, s * 0.16, Colour::Rgb(120, 230, 120));
            cairo_new_path(cr);
            cairo_move_to(cr, cx + s * 0.45, cy - s * 0.95);
            cairo_line_to(cr, cx + s * 1.0, cy - s * 0.6);
            cairo_line_to(cr, cx + s * 0.4, cy - s * 0.35);
            cairo_close_path(cr);
            FillFlat(cr, Colour::Rgb(120, 230, 120));
            Outline(cr, 1.0);
            InkedEllipse(cr, cx, cy, s * 0.3, s * 0.3, ink::kWhite, 1.0);
            break;
        }
        case Icon::Attack:
            Sword(cr, cx, cy, s * 2, 0.6);
            Bolt(cr, cx + s * 0.4, cy - s * 0.2, s * 0.5, Colour::Rgb(255, 200, 60));
            break;
        case Icon::Heart: {
            cairo_new_path(cr);
            cairo_move_to(cr, cx, cy + s * 0.8);
            // Both halves run between the point at the bottom and the notch at cy - 0.4 s, with
            // mirrored control points.
            cairo_curve_to(cr, cx - s * 1.3, cy - s * 0.1, cx - s * 0.6, cy - s * 1.0, cx,
                           cy - s * 0.4);
            cairo_curve_to(cr, cx + s * 0.6, cy - s * 1.0, cx + s * 1.3, cy - s * 0.1, cx,
                           cy + s * 0.8);
            cairo_close_path(cr);
            FillLit(cr, Colour::Rgb(230, 50, 70), cy - s, cy + s, 0.45);
            Outline(cr, 1.3);
            break;
        }
        case Icon::Shadow: {
            cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, w / 2);
            cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0.45);
            cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            // Squashes a circle of radius w / 2 into an ellipse that fits the box: at 60 by 20,
            // the radius of 30 becomes 10 vertically. The shifts around it keep the centre in
            // place.
            cairo_scale(cr, 1, h / w);
            cairo_translate(cr, -cx, -cy);
            // A pattern is tied to the coordinates in force when it is set, so this has to follow
            // the scaling, or the gradient would stay round inside the flat ellipse.
            cairo_set_source(cr, p);
            cairo_arc(cr, cx, cy, w / 2, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_restore(cr);
            // The context holds its own reference to the pattern, so releasing this one right
            // after use is enough to avoid a leak.
            cairo_pattern_destroy(p);
            break;
        }
        case Icon::Critical: {
            Star(cr, cx, cy, h * 0.48, h * 0.3, 12);
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, w / h * 0.9, 1);
            cairo_translate(cr, -cx, -cy);
            Star(cr, cx, cy, h * 0.48, h * 0.3, 12);
            cairo_restore(cr);
            FillLit(cr, Colour::Rgb(255, 210, 40), 0, h, 0.5);
            Outline(cr, 2.0, Colour::Rgb(170, 20, 20));
            // Spacing and size of the bolts come from the height alone, so a wider box doesn't
            // stretch them.
            for (int i = -1; i <= 1; ++i) {
                Bolt(cr, cx + i * h * 0.45, cy, h * 0.28, Colour::Rgb(230, 40, 30));
            }
            break;
        }
        case Icon::Flag: {
            InkedRoundRect(cr, cx - s * 0.8, cy - s, s * 0.15, s * 2, 1, ink::kWood, 1.0);
            cairo_new_path(cr);
            cairo_move_to(cr, cx - s * 0.65, cy - s);
            cairo_line_to(cr, cx + s, cy - s * 0.6);
            cairo_line_to(cr, cx - s * 0.65, cy - s * 0.1);
            cairo_close_path(cr);
            FillLit(cr, Colour::Rgb(210, 50, 50), cy - s, cy);
            Outline(cr, 1.2);
            break;
        }
        case Icon::Skull: {
            InkedEllipse(cr, cx, cy - s * 0.1, s * 0.8, s * 0.7, Colour::Rgb(235, 230, 215), 1.3);
            InkedRoundRect(cr, cx - s * 0.4, cy + s * 0.4, s * 0.8, s * 0.4, 2,
                           Colour::Rgb(235, 230, 215), 1.2);
            for (double side : {-1.0, 1.0}) {
                InkedEllipse(cr, cx + side * s * 0.3, cy - s * 0.1, s * 0.18, s * 0.2,
                             ink::kOutline, 0);
            }
            break;
        }
        case Icon::Laurel: {
            for (double side : {-1.0, 1.0}) {
                for (int i = 0; i < 5; ++i) {
                    // The angles run from 0.6 to 1.24 pi, where the cosine is negative, so side =
                    // -1 gives the right branch. The leaves go from about 0.75 s above the centre
                    // to 0.89 s below it.
                    const double a = M_PI * (0.6 + 0.16 * i);
                    // Each leaf is drawn at the origin of its own shifted and turned axes. Saving
                    // and restoring per leaf stops those turns from adding up.
                    cairo_save(cr);
                    cairo_translate(cr, cx + side * s * std::cos(a),
                                    cy + s * std::sin(a) * -1 + s * 0.2);
                    cairo_rotate(cr, side * (a - M_PI / 2));
                    Ellipse(cr, 0, 0, s * 0.12, s * 0.28);
                    FillLit(cr, ink::kGold, -s * 0.3, s * 0.3);
                    Outline(cr, 0.8);
                    cairo_restore(cr);
                }
            }
            Star(cr, cx, cy, s * 0.45, s * 0.2, 5);
            FillLit(cr, ink::kGold, cy - s * 0.5, cy + s * 0.5, 0.5);
            Outline(cr, 1.2);
            break;
        }
        case Icon::Down:
        case Icon::Up: {
            // Flips every vertical offset, so one set of points serves both arrows. The path is
            // laid twice, for a wide stroke and a narrower white one on top.
            const double d = icon == Icon::Down ? 1 : -1;
            cairo_new_path(cr);
            cairo_move_to(cr, cx - s * 0.7, cy - d * s * 0.3);
            cairo_line_to(cr, cx, cy + d * s * 0.4);
            cairo_line_to(cr, cx + s * 0.7, cy - d * s * 0.3);
            Outline(cr, s * 0.35);
            cairo_move_to(cr, cx - s * 0.7, cy - d * s * 0.3);
            cairo_line_to(cr, cx, cy + d * s * 0.4);
            cairo_line_to(cr, cx + s * 0.7, cy - d * s * 0.3);
            Outline(cr, s * 0.18, ink::kWhite);
            break;
        }
        case Icon::Sun: {
            Glow(cr, cx, cy, s * 1.2, Colour::Rgb(255, 220, 120, 0.6));
            Star(cr, cx, cy, s, s * 0.6, 12);
            FillLit(cr, ink::kGold, cy - s, cy + s, 0.4);
            Outline(cr, 1.2);
            InkedEllipse(cr, cx, cy, s * 0.5, s * 0.5, Colour::Rgb(255, 240, 180), 1.0);
            break;
        }
        case Icon::Camera: {
            InkedRoundRect(cr, cx - s, cy - s * 0.6, s * 2, s * 1.4, s * 0.2,
                           Colour::Rgb(70, 70, 90), 1.2);
            InkedEllipse(cr, cx, cy + s * 0.1, s * 0.45, s * 0.45, Colour::Rgb(120, 180, 230), 1.2);
            break;
        }
    }
}

// The shield is common to all; races 1 and 2 get a sword and a leaf, and any other number the
// horns.
void DrawRaceEmblem(cairo_t* cr, double w, double h, int race) {
    const RacePalette pal = PaletteOf(race);
    const double cx = w / 2, s = Min(w, h) * 0.46;
    cairo_new_path(cr);
    cairo_move_to(cr, cx - s * 0.85, h / 2 - s * 0.85);
    cairo_line_to(cr, cx + s * 0.85, h / 2 - s * 0.85);
    cairo_curve_to(cr, cx + s * 0.85, h / 2 + s * 0.2, cx + s * 0.4, h / 2 + s * 0.7, cx,
                   h / 2 + s);
    cairo_curve_to(cr, cx - s * 0.4, h / 2 + s * 0.7, cx - s * 0.85, h / 2 + s * 0.2, cx - s * 0.85,
                   h / 2 - s * 0.85);
    cairo_close_path(cr);
    FillLit(cr, pal.main, 0, h, 0.3);
    Outline(cr, 1.4);
    // The shield narrows towards its point, so the sign sits a little above the middle of the box.
    const double cy = h / 2 - s * 0.05;
    if (race == 1) {
        Sword(cr, cx, cy, s * 1.3, 0);
    } else if (race == 2) {
        Ellipse(cr, cx, cy, s * 0.3, s * 0.6);
        FillLit(cr, pal.second, cy - s * 0.6, cy + s * 0.6, 0.4);
        Outline(cr, 1.0);
        cairo_move_to(cr, cx, cy - s * 0.55);
        cairo_line_to(cr, cx, cy + s * 0.6);
        Outline(cr, 0.8, pal.dark);
    } else {
        for (double side : {-1.0, 1.0}) {
            cairo_new_path(cr);
            cairo_move_to(cr, cx + side * s * 0.15, cy + s * 0.3);
            cairo_curve_to(cr, cx + side * s * 0.5, cy, cx + side * s * 0.6, cy - s * 0.3,
                           cx + side * s * 0.45, cy - s * 0.65);
            cairo_curve_to(cr, cx + side * s * 0.3, cy - s * 0.2, cx + side * s * 0.15, cy,
                           cx + side * s * 0.05, cy + s * 0.1);
            cairo_close_path(cr);
            FillLit(cr, Colour::Rgb(236, 226, 200), cy - s * 0.6, cy + s * 0.3);
            Outline(cr, 1.0);
        }
    }
}

void DrawTreasure(cairo_t* cr, double w, double h, int n) {
    const double cx = w / 2, cy = h / 2, s = Min(w, h) * 0.4;
    const double hue = n * 0.37;
    // The sine keeps each channel between 40 and 240, inside the valid range for whatever n is
    // given. The shifts of 2.1 and 4.2 are about a third of a turn apart, so the channels differ:
    // n = 0 gives 140, 226 and 52.
    const Colour c = Colour::Rgb(static_cast<int>(140 + 100 * std::sin(hue)),
                                 static_cast<int>(140 + 100 * std::sin(hue + 2.1)),
                                 static_cast<int>(140 + 100 * std::sin(hue + 4.2)));
    Glow(cr, cx, cy, s * 1.2, c.WithAlpha(0.35));
    // The remainder picks the kind and the quotient below sets the sparkles: n = 13 is an amulet
    // with three of them, since 13 % 6 is 1 and 13 / 6 is 2.
    switch (n % 6) {
        case 0:  // a ring
            cairo_new_path(cr);
            cairo_arc(cr, cx, cy + s * 0.15, s * 0.6, 0, 2 * M_PI);
            Outline(cr, s * 0.35);
            cairo_arc(cr, cx, cy + s * 0.15, s * 0.6, 0, 2 * M_PI);
            Outline(cr, s * 0.2, ink::kGold);
            GemShape(cr, cx, cy - s * 0.5, s * 0.4, c);
            break;
        case 1:  // an amulet
            cairo_new_path(cr);
            cairo_arc(cr, cx, cy - s * 0.3, s * 0.7, M_PI * 1.1, M_PI * 1.9);
            Outline(cr, 1.5, ink::kGold);
            InkedEllipse(cr, cx, cy + s * 0.25, s * 0.55, s * 0.6, ink::kGold, 1.3);
            GemShape(cr, cx, cy + s * 0.25, s * 0.35, c);
            break;
        case 2:  // a potion
            InkedEllipse(cr, cx, cy + s * 0.3, s * 0.65, s * 0.6, c, 1.3);
            InkedRoundRect(cr, cx - s * 0.2, cy - s * 0.8, s * 0.4, s * 0.6, 1, c.Lighter(0.4),
                           1.2);
            InkedRoundRect(cr, cx - s * 0.25, cy - s * 0.95, s * 0.5, s * 0.2, 1, ink::kWood, 1.0);
            break;
        case 3:  // a tome
            InkedRoundRect(cr, cx - s * 0.7, cy - s * 0.85, s * 1.4, s * 1.7, 2, c.Darker(0.2),
                           1.3);
            InkedRoundRect(cr, cx - s * 0.5, cy - s * 0.65, s, s * 1.3, 1, ink::kParchment, 0.8);
            Star(cr, cx, cy, s * 0.35, s * 0.15, 5);
            FillFlat(cr, c);
            Outline(cr, 0.8);
            break;
        case 4:  // a crystal
            GemShape(cr, cx, cy, s * 0.9, c);
            break;
        default:  // a charm of a sword
            Sword(cr, cx, cy, s * 2.0, 0.6 - 0.2 * (n % 3));
            Glow(cr, cx, cy - s * 0.5, s * 0.5, c.WithAlpha(0.6));
            break;
    }
    // Rarer treasures get more sparkles.
    for (int i = 0; i < 1 + n / 6; ++i) {
        // Each further sparkle moves 0.5 s to the left and 0.3 s down from the one before,
        // starting at the upper right.
        Star(cr, cx + s * (0.8 - 0.5 * i), cy - s * (0.8 - 0.3 * i), s * 0.2, s * 0.07, 4);
        FillFlat(cr, ink::kWhite);
        cairo_new_path(cr);
    }
}

void DrawShopGood(cairo_t* cr, double w, double h, int n) {
    const double cx = w / 2, s = Min(w, h) * 0.22;
    const bool gems = n <= 5;
    // Goods 0 to 5 show one to six gems. From 6 on they show coins, two more at each step: 4 for n
    // = 6, 6 for n = 7.
    const int count = gems ? n + 1 : (n - 5) * 2 + 2;
    for (int i = 0; i < count; ++i) {
        // Items fill rows of three from the bottom up, with every second row moved half an s to
        // the right so the pile looks stacked. Item 4 is the middle of the second row, at cx + 0.5
        // s and 0.8 s higher than the first.
        const double x = cx + (i % 3 - 1) * s * 1.1 + (i / 3 % 2) * s * 0.5;
        const double y = h * 0.7 - (i / 3) * s * 0.8;
        if (gems) {
            GemShape(cr, x, y, s, Colour::Rgb(220, 60, 160));
        } else {
            Coin(cr, x, y, s, ink::kGold);
        }
    }
}

void DrawWordmark(cairo_t* cr, double w, double h) {
    cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    double size = h * 0.55;
    cairo_text_extents_t ext;
    // Shrinks the lettering by a point at a time until it takes less than 86 percent of the width.
    // The size limit ends the loop in a box too narrow for that. On leaving, ext belongs to the
    // size now set, which the centring below depends on.
    for (;;) {
        cairo_set_font_size(cr, size);
        cairo_text_extents(cr, "Realmtap", &ext);
        if (ext.width < w * 0.86 || size < 8) {
            break;
        }
        size -= 1;
    }
    // Text is placed by its pen position and baseline, not by the corner of its ink. Subtracting
    // the bearings makes up for that and centres the visible letters.
    const double x = (w - ext.width) / 2 - ext.x_bearing;
    const double y = (h - ext.height) / 2 - ext.y_bearing;
    Glow(cr, w / 2, h / 2, h * 0.5, Colour::Rgb(255, 220, 120, 0.35));  // inside the picture
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, "Realmtap");
    cairo_set_source_rgb(cr, ink::kOutline.r, ink::kOutline.g, ink::kOutline.b);
    cairo_set_line_width(cr, size * 0.16);
    // Keeps the letter path for the gold fill. Filling after stroking hides the inner half of the
    // line, so about 0.08 of the font size remains as a rim outside the letters.
    cairo_stroke_preserve(cr);
    FillLit(cr, ink::kGold, y + ext.y_bearing, y, 0.6);
    cairo_new_path(cr);
    // A sword under the word.
    Sword(cr, w / 2, y + h * 0.12, w * 0.1, M_PI / 2);
}

// Puts one sun in a square of side h at each end and joins them with a bar. The bar is w - 2h
// long, so the box must be more than twice as wide as it is high.
void DrawStudioMark(cairo_t* cr, double w, double h) {
    DrawIcon(cr, h, h, Icon::Sun);
    cairo_save(cr);
    // DrawIcon works from the origin, so the second sun is placed by moving the context, and the
    // restore brings the bar back to the box's own coordinates.
    cairo_translate(cr, w - h, 0);
    DrawIcon(cr, h, h, Icon::Sun);
    cairo_restore(cr);
    InkedRoundRect(cr, h, h * 0.42, w - 2 * h, h * 0.16, h * 0.08, ink::kGold, 1.0);
}

}  // namespace art
