#pragma once

// People and monsters: the heroes and companions of the three races by grade, and the enemies by
// race and stage group. A grade (0..10) reads at a glance: recruits wear cloth, warriors carry
// armour and a weapon, champions a cape and plume, the king a crown, and the god (10) stands in a
// halo with wings.

#include "Paint.h"

namespace art {

// A hero of `race` standing on `feetY`, `height` points tall, at grade `grade` (0..10).
void DrawHero(cairo_t* cr, double cx, double feetY, double height, int race, int grade);

// An enemy of `race` with id `id` (0..9 by stage group, 10 the race's god), filling a box of
// w x h points: the race's character of that grade as a foe.
void DrawEnemy(cairo_t* cr, double w, double h, int race, int id);

}  // namespace art
