#include "PlayScript.h"

#include <filesystem>
#include <fstream>

namespace {

// A script is a few thousand lines at most; a bigger file is not one.
constexpr std::uintmax_t kMaxScriptBytes = 64ull << 20;

// What one line may cost beyond a tick: a save writes and syncs the store, a dump prints the
// whole node tree, going to the background saves every record. A script asks for each at most
// this often, so every script the parser takes finishes in bounded time and output.
struct CostlyEvent {
    engine::InputEvent::Kind kind;
    const char* word;
    std::size_t most;
};
constexpr CostlyEvent kCostlyEvents[] = {
    {engine::InputEvent::Kind::Save, "save", kMaxScriptSaves},
    {engine::InputEvent::Kind::Dump, "dump", kMaxScriptDumps},
    {engine::InputEvent::Kind::Background, "background", kMaxScriptBackgrounds},
    {engine::InputEvent::Kind::Foreground, "foreground", kMaxScriptBackgrounds},
};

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
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::string why;
    if (!engine::ParseInputScript(in, script, why)) {
        error = path + ": " + why;
        return false;
    }
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    // The events are in time order: the last one is the script's length.
    if (!script.events.empty() && script.events.back().at > kMaxPlaySeconds) {
        error = path + ": the script runs past 2592000 s (30 days) of game time";
        return false;
    }
    for (const CostlyEvent& costly : kCostlyEvents) {
        std::size_t count = 0;
        for (const engine::InputEvent& event : script.events) {
            count += event.kind == costly.kind;
        }
        if (count > costly.most) {
            error = path + ": " + std::to_string(count) + " \"" + costly.word +
                    "\" lines; a script may have at most " + std::to_string(costly.most);
            return false;
        }
    }
    return true;
}
