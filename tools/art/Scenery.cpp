/*
 * Composes full pictures by painting over what is already there, so the order of calls is the
 * depth: in the landscapes the sky comes first, then far shapes, hills and the ground strip. The
 * local helpers draw one kind of scenery each and leave an empty path behind. Code that ends on
 * FillFlat or FillLit clears the path itself, since a rectangle added with cairo_rectangle would
 * otherwise stay and could be painted again. Positions are mostly fractions of w and h, while the
 * sizes of castles, trees and glows are in points.
 */
#include "Scenery.h"

#include <cmath>

namespace art {
namespace {

// A row of rolling hills across the canvas, its top near `y`.
void Hills(cairo_t* cr, double w, double h, double y, double amp, int bumps, Colour c) {
    cairo_new_path(cr);
    cairo_move_to(cr, 0, h);
    cairo_line_to(cr, 0, y);
    for (int i = 0; i < bumps; ++i) {
        const double x0 = w * i / bumps, x1 = w * (i + 1) / bumps;
        const double lift = (i % 2 == 0 ? 1.0 : 0.6) * amp;
        // Both control points sit at y - lift, so a crest reaches just 3/4 of it: amp 30 gives
        // crests 22.5 above y, and 13.5 on the odd bumps. Each curve ends back at y, where the
        // next begins.
        cairo_curve_to(cr, x0 + (x1 - x0) * 0.3, y - lift, x0 + (x1 - x0) * 0.7, y - lift, x1, y);
    }
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    FillLit(cr, c, y - amp, h, 0.2);
    Outline(cr, 1.5, c.Darker(0.4));
}

void Castle(cairo_t* cr, double x, double base, double s, Colour c) {
    const Colour roof = Colour::Rgb(60, 90, 170);
    for (int t = 0; t < 3; ++t) {
        const double tx = x + (t - 1) * s * 0.9;
        const double th = s * (t == 1 ? 2.2 : 1.6);
        InkedRoundRect(cr, tx - s * 0.3, base - th, s * 0.6, th, 1, c, 1.2);
        cairo_new_path(cr);
        cairo_move_to(cr, tx - s * 0.4, base - th);
        cairo_line_to(cr, tx, base - th - s * 0.7);
        cairo_line_to(cr, tx + s * 0.4, base - th);
        cairo_close_path(cr);
        FillLit(cr, roof, base - th - s * 0.7, base - th);
        Outline(cr, 1.2);
        InkedRoundRect(cr, tx - s * 0.08, base - th * 0.7, s * 0.16, s * 0.3, s * 0.08,
                       Colour::Rgb(255, 230, 140), 0.8);
    }
    // Painted last, so the wall covers the feet of the towers. Its width of 2.4s runs from the
    // outer edge of the left tower (0.9s + 0.3s from x) to that of the right.
    InkedRoundRect(cr, x - s * 1.2, base - s * 0.9, s * 2.4, s * 0.9, 1, c.Darker(0.05), 1.2);
}

void Tree(cairo_t* cr, double x, double base, double s, Colour leaf) {
    InkedRoundRect(cr, x - s * 0.12, base - s * 1.0, s * 0.24, s * 1.0, 2, ink::kWood, 1.2);
    for (int i = 0; i < 3; ++i) {
        InkedEllipse(cr, x + (i - 1) * s * 0.35, base - s * (1.25 + 0.15 * (i % 2)), s * 0.45,
                     s * 0.4, leaf.Lighter(0.08 * i), 1.2);
    }
    InkedEllipse(cr, x, base - s * 1.65, s * 0.42, s * 0.38, leaf.Lighter(0.2), 1.2);
}

void Crag(cairo_t* cr, double x, double base, double s, Colour c) {
    cairo_new_path(cr);
    cairo_move_to(cr, x - s * 0.6, base);
    cairo_line_to(cr, x - s * 0.3, base - s * 1.2);
    cairo_line_to(cr, x - s * 0.05, base - s * 0.9);
    cairo_line_to(cr, x + s * 0.2, base - s * 1.8);
    cairo_line_to(cr, x + s * 0.6, base);
    cairo_close_path(cr);
    FillLit(cr, c, base - s * 1.8, base, 0.15);
    Outline(cr, 1.2);
}

void Stars(cairo_t* cr, double w, double h, int count, unsigned seed) {
    for (int i = 0; i < count; ++i) {
        // A linear congruential generator on wrapping unsigned arithmetic, so one seed always
        // gives the same sky. The shift drops the low bits, which repeat with short periods. Seed
        // 3 steps to 3310558080, shifted to 12931867, and the remainder 867 puts the first star at
        // 0.867 of the width.
        seed = seed * 1103515245u + 12345u;
        const double x = (seed >> 8) % 1000 / 1000.0 * w;
        seed = seed * 1103515245u + 12345u;
        const double y = (seed >> 8) % 1000 / 1000.0 * h;
        const double r = 0.6 + (i % 3) * 0.4;
        Star(cr, x, y, r * 2.2, r * 0.7, 4);
        FillFlat(cr, Colour::Rgb(255, 250, 220, 0.85));
        cairo_new_path(cr);
    }
}

}  // namespace

void DrawPlain(cairo_t* cr, double w, double h, Colour c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
}

void DrawBattleGround(cairo_t* cr, double w, double h, int race) {
    // The enemies stand around the middle (y 350..500 from the top), the deck covers the bottom.
    if (race == 1) {
        SkyGradient(cr, w, h, Colour::Rgb(120, 180, 240), Colour::Rgb(210, 236, 250));
        Glow(cr, w * 0.8, h * 0.12, 60, Colour::Rgb(255, 250, 200, 0.9));
        Castle(cr, w * 0.22, h * 0.42, 26, Colour::Rgb(220, 214, 200));
        Hills(cr, w, h, h * 0.43, 30, 3, Colour::Rgb(120, 180, 90));
        Hills(cr, w, h, h * 0.6, 18, 4, Colour::Rgb(150, 200, 100));
        cairo_rectangle(cr, 0, h * 0.72, w, h * 0.28);
        FillFlat(cr, Colour::Rgb(190, 160, 110));
        cairo_new_path(cr);
    } else if (race == 2) {
        SkyGradient(cr, w, h, Colour::Rgb(80, 150, 130), Colour::Rgb(200, 236, 200));
        for (int i = 0; i < 6; ++i) {
            Tree(cr, w * (0.05 + 0.18 * i), h * 0.45, 40 + 8 * (i % 2), Colour::Rgb(40, 120, 70));
        }
        Hills(cr, w, h, h * 0.5, 14, 5, Colour::Rgb(90, 170, 90));
        Hills(cr, w, h, h * 0.64, 10, 3, Colour::Rgb(120, 190, 100));
        for (int i = 0; i < 14; ++i) {
            // Multiplying by 37 modulo 100 scatters the glows without a generator: 0, 37, 74, 11,
            // 48 percent of the width and so on, with no repeat among the 14.
            Glow(cr, w * ((i * 37) % 100) / 100.0, h * (0.15 + 0.03 * (i % 9)), 6,
                 Colour::Rgb(230, 255, 160, 0.8));
        }
        cairo_rectangle(cr, 0, h * 0.72, w, h * 0.28);
        FillFlat(cr, Colour::Rgb(120, 150, 90));
        cairo_new_path(cr);
    } else {
        SkyGradient(cr, w, h, Colour::Rgb(60, 14, 40), Colour::Rgb(210, 80, 50));
        Glow(cr, w * 0.2, h * 0.14, 50, Colour::Rgb(255, 120, 60, 0.8));
        for (int i = 0; i < 5; ++i) {
            Crag(cr, w * (0.1 + 0.22 * i), h * 0.48, 34 + 10 * (i % 2), Colour::Rgb(70, 30, 50));
        }
        Hills(cr, w, h, h * 0.52, 16, 4, Colour::Rgb(100, 40, 50));
        Hills(cr, w, h, h * 0.65, 10, 3, Colour::Rgb(130, 60, 60));
        cairo_rectangle(cr, 0, h * 0.72, w, h * 0.28);
        FillFlat(cr, Colour::Rgb(90, 50, 50));
        // Without this the ground rectangle, kept by FillFlat, would be stroked along with the
        // seam.
        cairo_new_path(cr);
        // Lava seams on the ground.
        cairo_move_to(cr, 0, h * 0.69);
        cairo_curve_to(cr, w * 0.3, h * 0.66, w * 0.6, h * 0.72, w, h * 0.68);
        Outline(cr, 3, Colour::Rgb(255, 150, 40));
    }
}

void DrawTitle(cairo_t* cr, double w, double h, int variant) {
    const Colour top = variant == 1 ? ink::kNight : Colour::Rgb(70, 30, 90);
    SkyGradient(cr, w, h, top, Colour::Rgb(230, 140, 120));
    Stars(cr, w, h * 0.45, 50, 7 + variant);
    Glow(cr, w * 0.72, h * 0.3, 70, Colour::Rgb(255, 240, 200, 0.7));
    // No outline, so the disc melts into the glow, which reaches 70 against its 34 and still has
    // an alpha of 0.36 at the disc's edge.
    InkedEllipse(cr, w * 0.72, h * 0.3, 34, 34, Colour::Rgb(255, 246, 220), 0);
    Hills(cr, w, h, h * 0.6, 40, 3, Colour::Rgb(70, 60, 110));
    Castle(cr, w * 0.5, h * 0.62, 30, Colour::Rgb(150, 140, 180));
    Hills(cr, w, h, h * 0.72, 24, 4, Colour::Rgb(50, 44, 86));
    cairo_rectangle(cr, 0, h * 0.8, w, h * 0.2);
    FillFlat(cr, Colour::Rgb(36, 30, 64));
    cairo_new_path(cr);
}

void DrawStory(cairo_t* cr, double w, double h) {
    // A dark book-leather backdrop: the story, name and race texts are light on it.
    SkyGradient(cr, w, h, Colour::Rgb(40, 32, 60), Colour::Rgb(20, 16, 34));
    Stars(cr, w, h, 40, 3);
    RoundRect(cr, 14, 14, w - 28, h - 28, 16);
    Outline(cr, 2, ink::kGold.WithAlpha(0.6));
}

void DrawStoryCover(cairo_t* cr, double w, double h) {
    // Opaque at the top sixteenth and the bottom fifth, open between, so the story scrolls under.
    cairo_rectangle(cr, 0, 0, w, h / 16);
    FillLit(cr, Colour::Rgb(40, 32, 60), 0, h / 16);
    cairo_new_path(cr);
    cairo_rectangle(cr, 0, h - h / 5, w, h / 5);
    FillLit(cr, Colour::Rgb(30, 24, 46), h - h / 5, h);
    cairo_new_path(cr);
    for (double y : {h / 16, h - h / 5}) {
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, w, y);
        Outline(cr, 2, ink::kGold);
    }
}

void DrawDungeonHall(cairo_t* cr, double w, double h, int depth) {
    // Each depth takes off a tenth of the brightness: at depth 3 the red of 90 becomes 63. Depth
    // 10 is already black, so the useful range ends there.
    const Colour stone = Colour::Rgb(90, 84, 100).Darker(0.1 * depth);
    SkyGradient(cr, w, h, stone.Darker(0.5), stone);
    for (int row = 0; row < 24; ++row) {
        for (int col = 0; col < 8; ++col) {
            // Odd rows shift left by half a brick. The fixed grid of 24 x 8 cells, 52 x 30 points
            // each, reaches 720 points down and, in the odd rows, 390 across; a larger canvas
            // shows the bare gradient beyond.
            const double bx = col * 52 - (row % 2) * 26, by = row * 30;
            RoundRect(cr, bx + 1, by + 1, 50, 28, 3);
            FillFlat(cr, stone.Lighter(0.05 * ((row + col) % 3)).WithAlpha(0.5));
            Outline(cr, 1, stone.Darker(0.4));
        }
    }
    for (double x : {w * 0.15, w * 0.85}) {
        Glow(cr, x, h * 0.35, 50, Colour::Rgb(255, 170, 60, 0.7));
        InkedRoundRect(cr, x - 4, h * 0.35, 8, 24, 2, ink::kWood, 1.2);
    }
}

void DrawWarMap(cairo_t* cr, double w, double h) {
    // The inset of 2 leaves room for the outer half of the 2.5 border, so the stroke is not cut at
    // the canvas edge.
    RoundRect(cr, 2, 2, w - 4, h - 4, 12);
    FillLit(cr, Colour::Rgb(236, 216, 170), 0, h);
    Outline(cr, 2.5, ink::kWood);
    // The three races' lands, where the race panels stand.
    const double lands[3][2] = {
        {54 + 40, h - 319 + 50}, {297 + 10, h - 228 + 30}, {102 + 30, h - 134 - 20}};
    for (int race = 1; race <= 3; ++race) {
        const RacePalette pal = PaletteOf(race);
        Ellipse(cr, lands[race - 1][0], lands[race - 1][1], 80, 55);
        FillFlat(cr, pal.main.WithAlpha(0.35));
        Outline(cr, 1.5, pal.dark.WithAlpha(0.7));
    }
    cairo_move_to(cr, 40, h * 0.5);
    cairo_curve_to(cr, w * 0.3, h * 0.3, w * 0.6, h * 0.7, w - 40, h * 0.45);
    cairo_set_dash(cr, (const double[]){6, 4}, 2, 0);
    Outline(cr, 2, Colour::Rgb(150, 60, 40));
    // Dashes stay set on the context, so without this reset later strokes would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
}

}  // namespace art
