/*
 * Lists the candidate folders, each with the reason it was considered, and takes the first that
 * holds the marker file. The result goes back into the settings, where MakeDesktopHost reads it,
 * so the search has to come before that call.
 */
#include "app/DataFolder.h"

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "common/Settings.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "strings/en.json";

bool HoldsData(const fs::path& folder) {
    std::error_code code;
    // The error_code overload makes a missing or unreadable folder count as holding no data
    // instead of throwing.
    return fs::is_regular_file(folder / kMarker, code);
}

// The running program's own folder, links resolved, so that a link to an installed program
// still finds the data under its prefix.
fs::path ProgramFolder() {
    std::error_code code;
    fs::path self = fs::read_symlink("/proc/self/exe", code);
    return code ? fs::path() : self.parent_path();
}

}  // namespace

bool FindDataFolder(std::string& message) {
    Settings& settings = Settings::getInstance();
    std::vector<std::pair<fs::path, std::string>> places;
    if (std::string given = settings.Get("assets_dir"); !given.empty()) {
        places.emplace_back(given, "the setting assets_dir");
    } else if (const char* variable = std::getenv("REALMTAP_ASSETS_DIR");
               variable != nullptr && *variable != '\0') {
        places.emplace_back(variable, "REALMTAP_ASSETS_DIR");
    } else if (fs::path folder = ProgramFolder(); !folder.empty()) {
        places.emplace_back(folder / "assets", "beside the program");
        // Removes the ".." by text alone: a program in /usr/local/bin gives
        // /usr/local/share/realmtap.
        places.emplace_back((folder / ".." / "share" / "realmtap").lexically_normal(),
                            "the install prefix");
    }
    for (const auto& [folder, why] : places) {
        if (HoldsData(folder)) {
            std::error_code code;
            fs::path absolute = fs::absolute(folder, code);
            // Stored as an absolute path so that a later change of working folder does not break
            // it; the path as given is kept if that conversion fails.
            settings.Set("assets_dir", code ? folder.string() : absolute.string());
            return true;
        }
    }
    message = "no game data found (a folder with ";
    message += kMarker;
    message += "); looked in";
    for (std::size_t i = 0; i < places.size(); ++i) {
        // For a program in /opt/game this gives "looked in /opt/game/assets (beside the program),
        // /opt/share/realmtap (the install prefix)".
        message += (i == 0 ? " " : ", ") + places[i].first.string() + " (" + places[i].second + ")";
    }
    message += ". Give the data folder with assets_dir in the config or REALMTAP_ASSETS_DIR.";
    return false;
}
