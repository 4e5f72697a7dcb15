#pragma once

// The one-second heartbeat of the game: every timed system advances once, in one fixed order. The
// top bar of the running scene calls OneSecond every second while that scene runs (the engine's
// pause, popups and going to the background, stops it with the scene's other timers).
//
// The order:
//   1. the share result, when a share is awaited (side modes)
//   2. the rewarded-video grants (ad layer)
//   3. the cool-times, and the race-war entry wait (side modes)
//   4. the sign-in poll
//   --- while a rewarded video plays, nothing below runs ---
//   5. play time and the hourly treasure gifts
//   6. the offline simulation, when one was asked for
//   7. with the play scene up: the hot-time gift, the info-area buttons, then the inbox opened on
//      the offline result, else (no popup open) the race-war or the dungeon opening notice, and
//      the automatic level up while the auto boost runs
//   8. the quest, treasure and companion buttons
//   9. the timed boosts (with the play scene up, outside a side mode or inside a dungeon)
//  10. the reward-video ladder and the two offer walls (ad layer)
// Steps owned by a screen or an upper layer go through its port and are skipped while it is not
// installed.
namespace Heartbeat {

void OneSecond();

// Step 6 alone: when the offline reward is still to be computed, run the simulation, keep its
// result for the play scene and clear the request. True when it ran.
bool RunOfflineSimulation();

}  // namespace Heartbeat
