#pragma once

// What every benchmark that plays the game needs around it: a quiet log and a scratch folder of
// its own.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/Log.h"

namespace bench {

// Keeps the game's log quiet from before the application object is built until after it goes.
using QuietLog = engine::QuietLog;

// A new scratch folder under the temporary folder, named from `prefix`. Without one the benchmark
// stops: it removes its folder at the end, and must never remove one it did not make.
inline std::string MakeScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder from " + pattern);
    }
    return pattern;
}

}  // namespace bench
