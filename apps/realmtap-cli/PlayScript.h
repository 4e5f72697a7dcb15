#pragma once

#include <string>

#include "engine/InputRecording.h"

// The longest game time a play runs: thirty days of play run in minutes.
constexpr double kMaxPlaySeconds = 30.0 * 24 * 3600;

// The most of each costly line one script may hold (see ReadPlayScript).
constexpr std::size_t kMaxScriptSaves = 1000;
constexpr std::size_t kMaxScriptDumps = 1000;
constexpr std::size_t kMaxScriptBackgrounds = 1000;  // and as many foregrounds

// Reads an input script file for play --script and replay. False with "FILE: line N: ..." (or
// why the file cannot be read) in `error`; nothing has run then. A script whose events run past
// kMaxPlaySeconds is refused: it would keep the tool busy for days; so is one with more saves,
// dumps, backgrounds or foregrounds than the bounds above. The file is read a line at a time.
bool ReadPlayScript(const std::string& path, engine::InputScript& script, std::string& error);
