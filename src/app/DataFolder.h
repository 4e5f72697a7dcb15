#pragma once

#include <string>

// The game's data (texts, art, sound, the art size table) lives in one folder, found when a
// program starts, so that it runs from any working folder, built or installed:
//   1. the "assets_dir" setting, when the config gives one;
//   2. else the REALMTAP_ASSETS_DIR environment variable, when set;
//   3. else "assets" beside the program (a build folder: CMake links it to the source tree's);
//   4. else "../share/realmtap" from the program's folder (an installed program).
// A folder holds the data when it has "strings/en.json". A folder named by the setting or the
// variable is the only place looked: a wrong override is an error, not a reason to use another
// copy of the data. Without data a program would show, and save, text keys instead of texts, so
// it refuses to run.
//
// On success "assets_dir" is set to the folder found (every part of the game reads it there)
// and true is returned; else false with a message that names every place looked.
bool FindDataFolder(std::string& message);
