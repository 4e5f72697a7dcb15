#pragma once

// The drawing vocabulary of the game's one visual style: flat storybook shapes with a soft top
// light, a dark ink outline and a palette per race. Every picture of tools/art is built from these
// few calls, so a new picture looks like the others without thinking about it.

#include <cairo.h>

#include <cstdint>
#include <string>

namespace art {

struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
    static Colour Rgb(int r, int g, int b, double a = 1) {
        return {r / 255.0, g / 255.0, b / 255.0, a};
    }
    Colour Lighter(double f) const {
        return {r + (1 - r) * f, g + (1 - g) * f, b + (1 - b) * f, a};
    }
    Colour Darker(double f) const { return {r * (1 - f), g * (1 - f), b * (1 - f), a}; }
    Colour WithAlpha(double alpha) const { return {r, g, b, alpha}; }
};

// The shared inks.
namespace ink {
inline const Colour kOutline = Colour::Rgb(38, 28, 46);
inline const Colour kParchment = Colour::Rgb(250, 240, 218);
inline const Colour kWood = Colour::Rgb(92, 62, 44);
inline const Colour kGold = Colour::Rgb(240, 190, 60);
inline const Colour kSilver = Colour::Rgb(200, 208, 220);
inline const Colour kGem = Colour::Rgb(90, 200, 250);
inline const Colour kNight = Colour::Rgb(28, 30, 62);
inline const Colour kWhite = Colour::Rgb(255, 255, 255);
inline const Colour kSkin = Colour::Rgb(246, 206, 170);
}  // namespace ink

// The three races' colours: 1 human (blue and gold), 2 elf (green and leaf), 3 demon (crimson and
// violet).
struct RacePalette {
    Colour main, second, skin, dark;
};
RacePalette PaletteOf(int race);

// A canvas of `w` x `h` points drawn at two pixels a point (the game reads a file's pixels / 2 as
// its size), saved as PNG.
class Canvas {
public:
    Canvas(double w, double h);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    double w() const { return w_; }
    double h() const { return h_; }
    bool Save(const std::string& path) const;

private:
    double w_, h_;
    cairo_surface_t* surface_;
    cairo_t* cr_;
};

// Path builders (they start a new path).
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
void Ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void Star(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
          double turn = 0);

// Fills the current path with `c`, lit from above (lighter at the top), and keeps the path.
void FillLit(cairo_t* cr, Colour c, double top, double bottom, double light = 0.35);
void FillFlat(cairo_t* cr, Colour c);
// Strokes the current path with the outline ink (width in points) and clears it.
void Outline(cairo_t* cr, double width = 1.5, Colour c = ink::kOutline);

// A shape drawn in the style: filled lit, then outlined.
void InkedRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Colour c,
                    double outline = 1.5);
void InkedEllipse(cairo_t* cr, double cx, double cy, double rx, double ry, Colour c,
                  double outline = 1.5);

// A soft round glow (radial fade of `c` to transparent).
void Glow(cairo_t* cr, double cx, double cy, double radius, Colour c);
// A vertical two-colour fill of the whole canvas.
void SkyGradient(cairo_t* cr, double w, double h, Colour top, Colour bottom);

}  // namespace art
