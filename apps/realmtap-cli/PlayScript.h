#pragma once

#include <string>

#include "engine/InputRecording.h"

// Reads an input script file for play --script and replay. False with "FILE: line N: ..." (or
// why the file cannot be read) in `error`; nothing has run then.
bool ReadPlayScript(const std::string& path, engine::InputScript& script, std::string& error);
