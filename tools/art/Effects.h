#pragma once

// The hit effects: a race's slash (one frame, rotated by the game) and its bursts, short
// three-frame sheets that grow and fade. Mostly open strokes and sparks, so the enemy behind
// shows through even on the brightest frame.

#include "Paint.h"

namespace art {

void DrawSlash(cairo_t* cr, double w, double h, int race);
// Burst `variant` (0 or 1) of a race at frame `frame` of `frames`.
void DrawBurst(cairo_t* cr, double w, double h, int race, int variant, int frame, int frames);

}  // namespace art
