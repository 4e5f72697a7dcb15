#pragma once

// Full-screen pictures: the battle grounds of the three races, the title, the story's backdrop and
// its cover, the dungeon halls and the race-war map. Each keeps its middle calm (enemies and texts
// stand there) and puts detail at the edges.

#include "Paint.h"

namespace art {

void DrawBattleGround(cairo_t* cr, double w, double h, int race);
void DrawTitle(cairo_t* cr, double w, double h, int variant);
void DrawStory(cairo_t* cr, double w, double h);
void DrawStoryCover(cairo_t* cr, double w, double h);
void DrawDungeonHall(cairo_t* cr, double w, double h, int depth);
void DrawWarMap(cairo_t* cr, double w, double h);
void DrawPlain(cairo_t* cr, double w, double h, Colour c);

}  // namespace art
