#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/TempDir.h"

// The folders of src/ form layers, and every #include "..." points down to a lower layer (or stays
// in its own folder). The order, lowest first:
//
//   engine        the small 2D engine (engine/sdl, its SDL2 backend, sits just above it and no
//                 file of src/ outside it includes it: only the desktop program links it)
//   host          the host application layer
//   common        enumerations, settings, number notation, the common utilities
//   store         the record store and the eleven records
//   logic         the rules, with the dialogs, run-time flags and inbox they use, and the screen
//                 ports through which they reach everything above
//   net, services the server clients; the player services that pay through the rules (ads)
//   scene         the play scene and its screens, with the side modes drawn over it
//                 (scene/battle: friend battle, race war and its result board, dungeons), which
//                 use the scene's effects, deck and pictures and so share its rank
//   app           the application object, launch, intro and title scenes
//
// Folders of the same rank (net, services) do not include each other. A folder that is not in
// the table fails the test, so a new folder gets its place here on purpose. SDL is included only
// under src/engine/sdl and apps/realmtap.
namespace {

namespace fs = std::filesystem;

const std::map<std::string, int>& Ranks() {
    static const std::map<std::string, int> ranks = {
        {"engine", 0}, {"engine/sdl", 1}, {"host", 2},     {"common", 3}, {"store", 4},
        {"logic", 5},  {"net", 6},        {"services", 6}, {"scene", 7},  {"app", 8},
    };
    return ranks;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool IsSource(const fs::path& path) {
    const auto extension = path.extension();
    return extension == ".h" || extension == ".hpp" || extension == ".cpp" || extension == ".cc";
}

// The layer of a path relative to src/: its first folder, except engine/sdl.
std::string LayerOf(const fs::path& relative) {
    auto it = relative.begin();
    if (it == relative.end()) {
        return {};
    }
    const std::string first = it->string();
    ++it;
    if (first == "engine" && it != relative.end() && it->string() == "sdl" &&
        std::next(it) != relative.end()) {
        return "engine/sdl";
    }
    return std::next(relative.begin()) == relative.end() ? std::string() : first;
}

struct Scan {
    int includes = 0;  // includes of files of src/ seen
    std::vector<std::string> faults;
};

// Every include of every source file under root/src against the order, and SDL outside its
// folder.
Scan CheckTree(const fs::path& root) {
    Scan scan;
    const fs::path src = root / "src";
    const std::regex quoted(R"re(^\s*#\s*include\s*"([^"]+)")re");
    const std::regex sdl(R"(^\s*#\s*include\s*[<"]SDL)");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file() || !IsSource(entry.path())) {
            continue;
        }
        const fs::path relative = fs::relative(entry.path(), src);
        const std::string from = LayerOf(relative);
        if (!Ranks().count(from)) {
            scan.faults.push_back(relative.string() + ": folder \"" + from +
                                  "\" has no place in the layering order");
            continue;
        }
        std::istringstream lines(ReadFile(entry.path()));
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            const std::string where = relative.string() + ":" + std::to_string(number);
            if (std::regex_search(line, sdl) && from != "engine/sdl") {
                scan.faults.push_back(where + ": SDL is included outside src/engine/sdl");
            }
            std::smatch match;
            if (!std::regex_search(line, match, quoted)) {
                continue;
            }
            // As the compiler finds it: beside the file first, then from src/.
            const fs::path beside = entry.path().parent_path() / match[1].str();
            fs::path target;
            if (fs::exists(beside)) {
                target = fs::relative(fs::weakly_canonical(beside), fs::weakly_canonical(src));
            } else if (fs::exists(src / match[1].str())) {
                target = fs::path(match[1].str()).lexically_normal();
            } else {
                continue;  // a system or generated header
            }
            ++scan.includes;
            const std::string to = LayerOf(target);
            if (to == from) {
                continue;
            }
            if (!Ranks().count(to)) {
                scan.faults.push_back(where + ": includes " + target.string() +
                                      " of a folder with no place in the layering order");
            } else if (to == "engine/sdl") {
                scan.faults.push_back(where + ": includes the SDL backend " + target.string() +
                                      " (only the desktop program uses it)");
            } else if (Ranks().at(to) >= Ranks().at(from)) {
                scan.faults.push_back(where + ": " + from + " includes " + target.string() +
                                      ", which is not below it");
            }
        }
    }
    return scan;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += "  " + line + "\n";
    }
    return out;
}

TEST(Layering, EveryIncludeOfTheSourcesPointsDown) {
    const Scan scan = CheckTree(REALMTAP_SOURCE_DIR);
    EXPECT_GT(scan.includes, 500) << "the scan found too few includes to have read the tree";
    EXPECT_TRUE(scan.faults.empty()) << "includes against the layering:\n" << Joined(scan.faults);
}

TEST(Layering, NoProgramButTheDesktopOneIncludesSdl) {
    std::vector<std::string> faults;
    const std::regex sdl(R"(^\s*#\s*include\s*[<"]SDL)");
    const fs::path apps = fs::path(REALMTAP_SOURCE_DIR) / "apps";
    for (const auto& entry : fs::recursive_directory_iterator(apps)) {
        const fs::path relative = fs::relative(entry.path(), apps);
        if (!entry.is_regular_file() || !IsSource(entry.path()) ||
            relative.begin()->string() == "realmtap") {
            continue;
        }
        std::istringstream lines(ReadFile(entry.path()));
        std::string line;
        while (std::getline(lines, line)) {
            if (std::regex_search(line, sdl)) {
                faults.push_back("apps/" + relative.string());
            }
        }
    }
    EXPECT_TRUE(faults.empty()) << "SDL included by:\n" << Joined(faults);
}

// The checker itself, on a small tree: it must see an upward include, a sideways one between
// folders of one rank, an include of the SDL backend, SDL outside its folder and a folder it does
// not know, and pass what is allowed.
TEST(Layering, TheCheckerCatchesEachKindOfFault) {
    TempDir tree("realmtap-layering");
    auto write = [&](const std::string& path, const std::string& text) {
        fs::create_directories((fs::path(tree.Path()) / path).parent_path());
        std::ofstream(fs::path(tree.Path()) / path) << text;
    };
    write("src/engine/Node.h", "#pragma once\n");
    write("src/engine/sdl/Window.cpp", "#include <SDL.h>\n#include \"engine/Node.h\"\n");
    write("src/logic/Rules.h", "#include \"engine/Node.h\"\n#include \"Other.h\"\n");
    write("src/logic/Other.h", "#pragma once\n");
    write("src/scene/Game.h", "#include \"logic/Rules.h\"\n");
    write("src/net/Client.h", "#pragma once\n");
    write("src/services/Ads.cpp", "#include \"net/Client.h\"\n");
    write("src/store/Record.cpp", "  #  include \"scene/Game.h\"\n");
    write("src/common/Window.cpp", "#include \"engine/sdl/Window.cpp\"\n#include \"SDL_ttf.h\"\n");
    write("src/widgets/List.h", "#pragma once\n");

    const Scan scan = CheckTree(tree.Path());
    EXPECT_EQ(scan.faults.size(), 5u) << Joined(scan.faults);
    auto reported = [&](const std::string& start, const std::string& words) {
        for (const auto& fault : scan.faults) {
            if (fault.rfind(start, 0) == 0 && fault.find(words) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(reported("store/Record.cpp:1", "not below it"));
    EXPECT_TRUE(reported("services/Ads.cpp:1", "not below it"));
    EXPECT_TRUE(reported("common/Window.cpp:1", "SDL backend"));
    EXPECT_TRUE(reported("common/Window.cpp:2", "SDL is included outside"));
    EXPECT_TRUE(reported("widgets/List.h", "no place in the layering order"));
}

}  // namespace
