#pragma once

#include <string>

#include "engine/InputRecording.h"

// The longest game time a play runs: thirty days of play run in minutes.
constexpr double kMaxPlaySeconds = 30.0 * 24 * 3600;

// Reads an input script file for play --script and replay. False with "FILE: line N: ..." (or
// why the file cannot be read) in `error`; nothing has run then. A script whose events run past
// kMaxPlaySeconds is refused: it would keep the tool busy for days.
bool ReadPlayScript(const std::string& path, engine::InputScript& script, std::string& error);
