#include "PlayScript.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// A script is a few thousand lines at most; a bigger file is not one.
constexpr std::uintmax_t kMaxScriptBytes = 64ull << 20;

}  // namespace

bool ReadPlayScript(const std::string& path, engine::InputScript& script, std::string& error) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        error = path + ": no such script file";
        return false;
    }
    if (std::filesystem::file_size(path, code) > kMaxScriptBytes) {
        error = path + ": too large for a script (over 64 MiB)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        error = path + ": cannot be read";
        return false;
    }
    std::string why;
    if (!engine::ParseInputScript(text.str(), script, why)) {
        error = path + ": " + why;
        return false;
    }
    // The events are in time order: the last one is the script's length.
    if (!script.events.empty() && script.events.back().at > kMaxPlaySeconds) {
        error = path + ": the script runs past 2592000 s (30 days) of game time";
        return false;
    }
    return true;
}
