/*
 * Builds a full-length character out of cairo shapes, sized by its height and standing on a given
 * foot line. DrawHero and DrawEnemy prepare a Look and turn the grade into a gear tier, then both
 * hand over to Figure, which calls the part painters. Painting runs from back to front, so the
 * order of the steps decides what covers what. Most measures are fractions of the figure's height
 * or of the head's radius, and y grows downwards. Nothing is kept between calls.
 */
#include "Figures.h"

#include <algorithm>
#include <cmath>

namespace art {
namespace {

// Holds its palette by value, so a foe's colours can be darkened without touching those of the
// heroes. HeroLook fills in hair and cloth.
struct Look {
    RacePalette palette;
    Colour hair;
    Colour cloth;
    bool evil = false;  // an enemy: glowing eyes, frown
};

// Races 1 and 2 are tested by number and every other value falls through to the third hair colour.
Look HeroLook(int race) {
    Look look{PaletteOf(race), {}, {}};
    look.hair = race == 1   ? Colour::Rgb(120, 76, 40)
                : race == 2 ? Colour::Rgb(246, 220, 120)
                            : Colour::Rgb(60, 30, 70);
    look.cloth = look.palette.main;
    return look;
}

// Takes the centre and radius of the head, not of an eye. The factor side mirrors each offset
// about cx, so one set of numbers serves both eyes.
void Eyes(cairo_t* cr, double cx, double cy, double r, const Look& look) {
    const double dx = r * 0.38, ey = cy + r * 0.05;
    for (double side : {-1.0, 1.0}) {
        if (look.evil) {
            Glow(cr, cx + side * dx, ey, r * 0.28, Colour::Rgb(255, 60, 40, 0.8));
            InkedEllipse(cr, cx + side * dx, ey, r * 0.12, r * 0.08, Colour::Rgb(255, 230, 80),
                         0.8);
            // A frowning brow.
            cairo_move_to(cr, cx + side * (dx + r * 0.2), ey - r * 0.22);
            // The outer end of the brow lies 0.22 r above the eye and the inner end 0.1 r, so it
            // slopes down towards the nose. Swapping the two heights would turn the frown into a
            // worried look.
            cairo_line_to(cr, cx + side * (dx - r * 0.18), ey - r * 0.1);
            Outline(cr, r * 0.09);
        } else {
            InkedEllipse(cr, cx + side * dx, ey, r * 0.09, r * 0.13, ink::kOutline, 0);
            InkedEllipse(cr, cx + side * dx + r * 0.03, ey - r * 0.05, r * 0.035, r * 0.035,
                         ink::kWhite, 0);
        }
    }
    if (!look.evil) {
        cairo_new_path(cr);
        // With y growing downwards, the angles from 0.2 to 0.8 pi cover the bottom of the circle,
        // which makes a smile.
        cairo_arc(cr, cx, cy + r * 0.35, r * 0.16, 0.2 * M_PI, 0.8 * M_PI);
        Outline(cr, r * 0.06);
        Glow(cr, cx - r * 0.55, cy + r * 0.3, r * 0.18, Colour::Rgb(255, 120, 120, 0.45));
        Glow(cr, cx + r * 0.55, cy + r * 0.3, r * 0.18, Colour::Rgb(255, 120, 120, 0.45));
    }
}

// Paints ears, skull, hair, horns and face in that order: the skull hides the roots of the ears,
// the horns stand on the hair, and the eyes come last so that the fringe can't cover them.
void Head(cairo_t* cr, double cx, double cy, double r, int race, const Look& look) {
    const Colour skin = look.palette.skin;
    // Ears behind the head: round for humans, long and pointed for elves.
    if (race == 2) {
        for (double side : {-1.0, 1.0}) {
            cairo_new_path(cr);
            cairo_move_to(cr, cx + side * r * 0.8, cy - r * 0.05);
            cairo_line_to(cr, cx + side * r * 1.55, cy - r * 0.55);
            cairo_line_to(cr, cx + side * r * 0.85, cy + r * 0.35);
            cairo_close_path(cr);
            FillFlat(cr, skin);
            Outline(cr, 1.2);
        }
    }
    InkedEllipse(cr, cx, cy, r, r * 0.95, skin, 1.5);
    // Hair: a cap over the top of the head, and a fringe.
    cairo_new_path(cr);
    // The arc passes over the top from left to right, then two curves travel back from right to
    // left to form the wavy fringe. Reversing one part alone would make the outline cross itself.
    cairo_arc(cr, cx, cy - r * 0.05, r * 1.02, M_PI * 1.05, M_PI * 1.95);
    cairo_curve_to(cr, cx + r * 0.6, cy - r * 0.2, cx + r * 0.2, cy - r * 0.55, cx - r * 0.1,
                   cy - r * 0.35);
    cairo_curve_to(cr, cx - r * 0.4, cy - r * 0.2, cx - r * 0.7, cy - r * 0.3, cx - r * 0.98,
                   cy - r * 0.1);
    cairo_close_path(cr);
    FillLit(cr, look.hair, cy - r, cy);
    Outline(cr, 1.2);
    if (race == 3) {
        // Horns.
        for (double side : {-1.0, 1.0}) {
            cairo_new_path(cr);
            cairo_move_to(cr, cx + side * r * 0.45, cy - r * 0.75);
            // The first curve climbs the horn to its tip at 1.3 r out and 1.75 r up, and the
            // second returns along the other edge to the head.
            cairo_curve_to(cr, cx + side * r * 0.8, cy - r * 1.3, cx + side * r * 1.2, cy - r * 1.4,
                           cx + side * r * 1.3, cy - r * 1.75);
            cairo_curve_to(cr, cx + side * r * 0.9, cy - r * 1.4, cx + side * r * 0.75,
                           cy - r * 1.1, cx + side * r * 0.8, cy - r * 0.6);
            cairo_close_path(cr);
            FillLit(cr, Colour::Rgb(236, 226, 200), cy - r * 1.8, cy - r * 0.6);
            Outline(cr, 1.2);
        }
    }
    Eyes(cr, cx, cy, r, look);
}

// Here top is the height of the middle point, and the crown reaches half its width below that. The
// outer points stop 0.1 w lower, with the valleys between them at 0.3 w.
void Crown(cairo_t* cr, double cx, double top, double w, Colour c) {
    cairo_new_path(cr);
    cairo_move_to(cr, cx - w / 2, top + w * 0.5);
    cairo_line_to(cr, cx - w / 2, top + w * 0.1);
    cairo_line_to(cr, cx - w / 4, top + w * 0.3);
    cairo_line_to(cr, cx, top);
    cairo_line_to(cr, cx + w / 4, top + w * 0.3);
    cairo_line_to(cr, cx + w / 2, top + w * 0.1);
    cairo_line_to(cr, cx + w / 2, top + w * 0.5);
    cairo_close_path(cr);
    FillLit(cr, c, top, top + w * 0.5, 0.5);
    Outline(cr, 1.2);
    InkedEllipse(cr, cx, top + w * 0.34, w * 0.07, w * 0.07, Colour::Rgb(230, 40, 70), 0.8);
}

void Wings(cairo_t* cr, double cx, double cy, double span, Colour c) {
    for (double side : {-1.0, 1.0}) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx + side * span * 0.1, cy);
        cairo_curve_to(cr, cx + side * span * 0.5, cy - span * 0.6, cx + side * span * 0.9,
                       cy - span * 0.55, cx + side * span, cy - span * 0.45);
        // Steps the trailing edge inwards and down from the wing tip: the first point is about
        // 0.94 span out and 0.31 span above cy, the last 0.65 span out and 0.2 span below it.
        // Closing the path then returns to the root.
        for (int f = 0; f < 4; ++f) {
            const double t = (f + 1) / 4.0;
            cairo_line_to(cr, cx + side * span * (1 - 0.25 * t), cy - span * (0.45 - 0.55 * t));
            cairo_line_to(cr, cx + side * span * (0.95 - 0.3 * t), cy - span * (0.3 - 0.5 * t));
        }
        cairo_close_path(cr);
        FillLit(cr, c, cy - span * 0.6, cy + span * 0.2, 0.6);
        Outline(cr, 1.2);
    }
}

// A weapon held upright at (x, y), `len` long: the race's own (sword, bow, trident).
void Weapon(cairo_t* cr, double x, double y, double len, int race, Colour metal, Colour trim) {
    if (race == 2) {
        cairo_new_path(cr);
        // The arc's centre lies a quarter of the length left of x, so the bow bulges to the right.
        // It is stroked twice, 4.0 wide and then 2.2 in the trim colour, which leaves an edge of
        // 0.9 on each side.
        cairo_arc(cr, x - len * 0.25, y, len * 0.5, -M_PI * 0.42, M_PI * 0.42);
        Outline(cr, 4.0);
        cairo_arc(cr, x - len * 0.25, y, len * 0.5, -M_PI * 0.42, M_PI * 0.42);
        Outline(cr, 2.2, trim);
        // The string joins the two ends of the arc, so its centre, radius and angles must match
        // those of the arc.
        cairo_move_to(cr, x - len * 0.25 + len * 0.5 * std::cos(-M_PI * 0.42),
                      y + len * 0.5 * std::sin(-M_PI * 0.42));
        cairo_line_to(cr, x - len * 0.25 + len * 0.5 * std::cos(M_PI * 0.42),
                      y + len * 0.5 * std::sin(M_PI * 0.42));
        Outline(cr, 0.8, ink::kWhite.Darker(0.2));
        return;
    }
    // Shaft or blade.
    const double w = race == 1 ? len * 0.11 : len * 0.05;
    RoundRect(cr, x - w / 2, y - len * 0.55, w, len * 0.8, w / 2);
    FillLit(cr, race == 1 ? metal : ink::kWood, y - len * 0.55, y + len * 0.25);
    Outline(cr, 1.2);
    if (race == 1) {
        // Cross guard and grip.
        InkedRoundRect(cr, x - len * 0.16, y + len * 0.22, len * 0.32, len * 0.06, 1.5, trim, 1.2);
        InkedRoundRect(cr, x - w * 0.35, y + len * 0.28, w * 0.7, len * 0.16, 1, ink::kWood, 1.0);
    } else {
        // Three prongs.
        for (int p = -1; p <= 1; ++p) {
            cairo_new_path(cr);
            cairo_move_to(cr, x + p * len * 0.12, y - len * 0.5);
            // The middle prong ends 0.78 of the length above y and the outer two at 0.7. The
            // crossbar drawn after the loop hides their lower ends.
            cairo_line_to(cr, x + p * len * 0.12, y - len * 0.7 - (p == 0 ? len * 0.08 : 0));
            Outline(cr, 2.6);
            cairo_move_to(cr, x + p * len * 0.12, y - len * 0.5);
            cairo_line_to(cr, x + p * len * 0.12, y - len * 0.7 - (p == 0 ? len * 0.08 : 0));
            Outline(cr, 1.2, metal);
        }
        InkedRoundRect(cr, x - len * 0.15, y - len * 0.55, len * 0.3, len * 0.06, 1, metal, 1.0);
    }
}

// A figure in the style: tier 0 cloth, 1 armour and weapon, 2 cape and plume, 3 crown, 4 god.
void Figure(cairo_t* cr, double cx, double feetY, double H, int race, int tier, const Look& look,
            int grade) {
    const RacePalette& pal = look.palette;
    const double headR = H * 0.19;
    // For H = 100 with the feet at 100, the head has radius 19 and its centre at about 20, and the
    // body runs from about 35 to 84. Horns and crown are placed from the head and rise above H.
    const double headY = feetY - H + headR * 1.05;
    const double bodyTop = headY + headR * 0.8;
    const double bodyBottom = feetY - H * 0.16;
    const double bodyW = H * 0.34;
    const Colour gold = ink::kGold;

    if (tier >= 4) {
        // The holy light fades out inside the picture: cut by its edges it showed as a box.
        double left = 0, top = 0, right = 0, bottom = 0;
        // The clip bounds tell how far the picture reaches in the present coordinates. The
        // smallest distance from the glow's centre to an edge becomes its radius, capped at 0.75
        // H. For a god in a 200 by 200 picture drawn by DrawEnemy, H is 176 and the radius 97.2,
        // the distance to the top.
        cairo_clip_extents(cr, &left, &top, &right, &bottom);
        const double glowY = feetY - H * 0.55;
        const double room =
            std::min({cx - left, right - cx, glowY - top, bottom - glowY, H * 0.75});
        // The floor of 0.3 H keeps some light in a cramped picture, even if it then reaches an
        // edge.
        Glow(cr, cx, glowY, std::max(room, H * 0.3), Colour::Rgb(255, 236, 150, 0.9));
        Wings(cr, cx, bodyTop + H * 0.1, H * 0.62, Colour::Rgb(255, 250, 236));
        // The halo behind the head.
        cairo_new_path(cr);
        cairo_arc(cr, cx, headY - headR * 0.2, headR * 1.45, 0, 2 * M_PI);
        Outline(cr, H * 0.05, gold.Darker(0.3));
        cairo_arc(cr, cx, headY - headR * 0.2, headR * 1.45, 0, 2 * M_PI);
        Outline(cr, H * 0.03, gold.Lighter(0.4));
    } else if (tier == 3) {
        Glow(cr, cx, feetY - H * 0.5, H * 0.62, pal.second.WithAlpha(0.55));
    }
    // A cape behind the body from tier 2.
    if (tier >= 2) {
        const Colour cape = tier >= 4 ? Colour::Rgb(250, 244, 230) : pal.dark.Lighter(0.15);
        cairo_new_path(cr);
        cairo_move_to(cr, cx - bodyW * 0.45, bodyTop);
        cairo_curve_to(cr, cx - bodyW * 0.9, bodyBottom, cx - bodyW * 1.0, feetY - H * 0.05,
                       cx - bodyW * 0.8, feetY);
        cairo_line_to(cr, cx + bodyW * 0.8, feetY);
        cairo_curve_to(cr, cx + bodyW * 1.0, feetY - H * 0.05, cx + bodyW * 0.9, bodyBottom,
                       cx + bodyW * 0.45, bodyTop);
        cairo_close_path(cr);
        FillLit(cr, cape, bodyTop, feetY);
        Outline(cr, 1.5);
    }
    // Legs and boots.
    for (double side : {-1.0, 1.0}) {
        // The legs begin 2 points above the lower edge of the body, which is painted later and
        // hides the joint. The boots then cover their lower ends.
        InkedRoundRect(cr, cx + side * bodyW * 0.22 - H * 0.05, bodyBottom - 2, H * 0.1,
                       feetY - bodyBottom, 2, pal.dark, 1.2);
        InkedRoundRect(cr, cx + side * bodyW * 0.22 - H * 0.07, feetY - H * 0.06, H * 0.14,
                       H * 0.06, 2.5, ink::kWood, 1.2);
    }
    // Body: a tunic, or armour from tier 1, or the god's golden robe.
    const Colour body = tier >= 4 ? Colour::Rgb(255, 226, 120) : look.cloth;
    cairo_new_path(cr);
    cairo_move_to(cr, cx - bodyW * 0.38, bodyTop);
    cairo_line_to(cr, cx + bodyW * 0.38, bodyTop);
    cairo_line_to(cr, cx + bodyW * 0.55, bodyBottom);
    cairo_line_to(cr, cx - bodyW * 0.55, bodyBottom);
    cairo_close_path(cr);
    FillLit(cr, body, bodyTop, bodyBottom);
    Outline(cr, 1.5);
    if (tier >= 1 && tier < 4) {
        // A breastplate and a belt.
        InkedRoundRect(cr, cx - bodyW * 0.3, bodyTop + 2, bodyW * 0.6, (bodyBottom - bodyTop) * 0.5,
                       bodyW * 0.15, ink::kSilver, 1.2);
        Star(cr, cx, bodyTop + 2 + (bodyBottom - bodyTop) * 0.25, bodyW * 0.12, bodyW * 0.05, 4);
        FillFlat(cr, pal.second);
        Outline(cr, 0.8);
    }
    InkedRoundRect(cr, cx - bodyW * 0.5, bodyBottom - H * 0.07, bodyW, H * 0.05, 1.5,
                   tier >= 2 ? gold : ink::kWood, 1.0);
    // Arms.
    for (double side : {-1.0, 1.0}) {
        // Sleeves turn silver for tiers 1 to 3 and otherwise take the colour of the body, so the
        // god's arms match the robe.
        InkedRoundRect(cr, cx + side * bodyW * 0.42 - H * 0.045, bodyTop + 1, H * 0.09, H * 0.24,
                       H * 0.045, tier >= 1 && tier < 4 ? ink::kSilver : body, 1.2);
        InkedEllipse(cr, cx + side * bodyW * 0.42, bodyTop + H * 0.26, H * 0.05, H * 0.05, pal.skin,
                     1.0);
    }
    if (tier >= 1) {
        // The weapon grows with the tier, from 0.54 H at tier 1 to 0.66 H at tier 4.
        Weapon(cr, cx + bodyW * 0.62, bodyTop + H * 0.24, H * (0.5 + 0.04 * tier), race,
               tier >= 4 ? gold.Lighter(0.3) : ink::kSilver, tier >= 2 ? gold : pal.second);
    }
    if (tier >= 2 && tier < 4 && race == 1) {
        // The human's round shield.
        InkedEllipse(cr, cx - bodyW * 0.62, bodyTop + H * 0.24, H * 0.13, H * 0.15, pal.main, 1.5);
        Star(cr, cx - bodyW * 0.62, bodyTop + H * 0.24, H * 0.07, H * 0.03, 5);
        FillFlat(cr, gold);
        Outline(cr, 0.8);
    }
    // The head comes after cape, halo, body and weapon so that it covers whatever reaches behind
    // it. Plume and crown have to follow it, since they sit on the hair.
    Head(cr, cx, headY, headR, race, look);
    if (tier == 2) {
        // A helmet plume.
        cairo_new_path(cr);
        cairo_move_to(cr, cx - headR * 0.1, headY - headR * 0.9);
        cairo_curve_to(cr, cx + headR * 0.3, headY - headR * 1.9, cx + headR * 1.2,
                       headY - headR * 1.6, cx + headR * 1.3, headY - headR * 1.1);
        cairo_curve_to(cr, cx + headR * 0.8, headY - headR * 1.3, cx + headR * 0.4,
                       headY - headR * 1.2, cx + headR * 0.2, headY - headR * 0.85);
        cairo_close_path(cr);
        FillLit(cr, pal.second, headY - headR * 1.9, headY - headR * 0.8);
        Outline(cr, 1.2);
    }
    if (tier >= 3) {
        Crown(cr, cx, headY - headR * 1.55, headR * 1.2, tier >= 4 ? gold.Lighter(0.2) : gold);
    }
    // Grade pips within a tier: small stars at the feet.
    const int pips = grade < 0 ? 0 : grade >= 9 ? 0 : grade % 3 + 1;
    // Grades 3, 4 and 5 get one, two and three stars. Subtracting half of pips - 1 centres the
    // row: two stars stand 0.045 H to either side of cx. The divisor has to stay 2.0, as integer
    // division would lose that half.
    for (int i = 0; i < pips; ++i) {
        Star(cr, cx + (i - (pips - 1) / 2.0) * H * 0.09, feetY - H * 0.01, H * 0.04, H * 0.018, 5);
        FillFlat(cr, gold);
        Outline(cr, 0.6);
    }
}

// Tiers 0 to 2 span three grades each, which is what the grade % 3 of the star count relies on, so
// the two must change together. Negative grades land in tier 0 and those above 10 in tier 4.
int TierOfGrade(int grade) {
    return grade >= 10 ? 4 : grade >= 9 ? 3 : grade >= 6 ? 2 : grade >= 3 ? 1 : 0;
}

}  // namespace

void DrawHero(cairo_t* cr, double cx, double feetY, double height, int race, int grade) {
    Figure(cr, cx, feetY, height, race, TierOfGrade(grade), HeroLook(race), grade);
}

void DrawEnemy(cairo_t* cr, double w, double h, int race, int id) {
    // The enemies are the race's own people, the same characters as its companions (they share
    // their names): the grade shows in the same gear, the foe in its glowing eyes and darker
    // colours, the boss (9) in a dark aura, the god (10) in its halo.
    Look look = HeroLook(race);
    // The god keeps the friendly face of a hero although it is drawn as an enemy.
    look.evil = id < 10;
    // The cloth darkens within a tier: ids 3, 4 and 5 use 0.25, 0.29 and 0.33. The boss replaces
    // this colour below, and the god's robe ignores it.
    look.cloth = look.palette.main.Darker(0.25 + 0.04 * (id % 3));
    look.palette.dark = look.palette.dark.Darker(0.2);
    if (id == 9) {
        // The aura goes down before Figure runs, so it stays behind the boss.
        Glow(cr, w / 2, h * 0.5, w * 0.5, Colour::Rgb(120, 0, 60, 0.7));
        look.cloth = Colour::Rgb(70, 24, 48);
    }
    // Ids 0 to 8 grow from 0.66 to 0.82 of the box height, and boss and god jump to 0.88. In a box
    // 200 high, id 4 is 148 tall.
    const double height = h * (id >= 9 ? 0.88 : 0.66 + 0.02 * id);
    Figure(cr, w / 2, h - 6, height, race, TierOfGrade(id), look, id >= 9 ? -1 : id);
}

}  // namespace art
