#pragma once

// The interface pieces: buttons in their on, off and pressed states, boards and panels, tabs,
// gauges, slots, toasts, and the icons (currencies, boosts, menu buttons, treasures, shop goods).
// Boards are light parchment for dark text; panels are deep blue for light text; buttons are
// saturated enough for white text to read on them.

#include "Paint.h"

namespace art {

enum class ButtonState { On, Off, Pressed };

struct ButtonColours {
    static Colour On() { return Colour::Rgb(38, 96, 168); }
    static Colour Off() { return Colour::Rgb(96, 100, 114); }
    static Colour Warm() { return Colour::Rgb(178, 74, 30); }
};

void DrawButton(cairo_t* cr, double w, double h, ButtonState state, Colour base);
void DrawBoard(cairo_t* cr, double w, double h);
void DrawPanel(cairo_t* cr, double w, double h, double radius = 8, double alpha = 1);
void DrawTab(cairo_t* cr, double w, double h, bool selected);
void DrawGauge(cairo_t* cr, double w, double h, Colour c);
void DrawGaugeMask(cairo_t* cr, double w, double h);
void DrawSlot(cairo_t* cr, double w, double h, bool active);
void DrawField(cairo_t* cr, double w, double h);
void DrawToast(cairo_t* cr, double w, double h);
void DrawToggle(cairo_t* cr, double w, double h, ButtonState state);
void DrawRound(cairo_t* cr, double w, double h, Colour c, bool pressed);

// Icons centred in a w x h box.
enum class Icon {
    Silver,
    Gold,
    Gem,
    Gear,
    Trophy,
    Podium,
    Castle,
    Swords,
    Lock,
    Cross,
    Question,
    Check,
    Share,
    SilverPot,
    Chest,
    Speed,
    Auto,
    Attack,
    Heart,
    Shadow,
    Critical,
    Flag,
    Skull,
    Laurel,
    Down,
    Up,
    Sun,
    Camera
};
void DrawIcon(cairo_t* cr, double w, double h, Icon icon);
// The emblem of a race (1..3) on a shield.
void DrawRaceEmblem(cairo_t* cr, double w, double h, int race);
// Treasure n (1..17): an item of equipment or a charm, each its own shape and colour.
void DrawTreasure(cairo_t* cr, double w, double h, int n);
// Shop good n (1..8): gem piles and gold stacks growing with n.
void DrawShopGood(cairo_t* cr, double w, double h, int n);
// The game's word mark (title and logo), and the studio's sun emblem.
void DrawWordmark(cairo_t* cr, double w, double h);
void DrawStudioMark(cairo_t* cr, double w, double h);

}  // namespace art
