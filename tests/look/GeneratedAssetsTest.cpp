// The generated pictures and sounds cover what the game asks for: every picture of the art size
// table (but the transparent holders) has its file in assets/hd or is a frame of a sheet there,
// every sprite sheet and every sound the code names has its file, so a player never meets a
// placeholder or a silence where the game meant art or sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/Sprite.h"

namespace {

const std::string kAssets = std::string(REALMTAP_SOURCE_DIR) + "/assets";

bool IsHolder(const std::string& name) {
    return name == "blank.png" || name == "blank_mid.png" || name.rfind("blank_chr", 0) == 0;
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names that `pattern` (one capture group) finds in the sources under src/.
std::set<std::string> NamedInTheCode(const std::regex& pattern) {
    std::set<std::string> named;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(REALMTAP_SOURCE_DIR) + "/src")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string all = Read(entry.path());
        for (std::sregex_iterator it(all.begin(), all.end(), pattern), end; it != end; ++it) {
            named.insert((*it)[1]);
        }
    }
    return named;
}

// The frames of every sheet in assets/hd.
std::set<std::string> SheetFrames() {
    std::set<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(kAssets + "/hd")) {
        if (entry.path().extension() == ".plist") {
            for (const auto& [name, frame] :
                 engine::SpriteFrameCache::ParseSheet(Read(entry.path()), nullptr)) {
                frames.insert(name);
            }
        }
    }
    return frames;
}

TEST(GeneratedAssets, EveryPictureOfTheSizeTableHasItsFile) {
    std::ifstream table(kAssets + "/art_sizes.txt");
    ASSERT_TRUE(table) << "assets/art_sizes.txt";
    const std::set<std::string> frames = SheetFrames();
    std::string line, missing;
    int pictures = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string name;
        if (!(fields >> name) || IsHolder(name)) {
            continue;
        }
        ++pictures;
        if (!std::filesystem::is_regular_file(kAssets + "/hd/" + name) && !frames.count(name)) {
            missing += " " + name;
        }
    }
    EXPECT_GT(pictures, 200);
    EXPECT_TRUE(missing.empty()) << "without a file (run scripts/make-art):" << missing;
}

// A sheet the game loads (the play scene's "Field.plist") is there with frames and its picture:
// a missing one is logged at every start of the scene and its frames drawn as placeholders.
TEST(GeneratedAssets, EverySheetTheCodeLoadsHasItsFramesAndPicture) {
    const std::set<std::string> named =
        NamedInTheCode(std::regex(R"re("([A-Za-z0-9_]+\.plist)")re"));
    EXPECT_FALSE(named.empty());
    for (const std::string& sheet : named) {
        SCOPED_TRACE(sheet);
        std::string texture;
        const auto frames =
            engine::SpriteFrameCache::ParseSheet(Read(kAssets + "/hd/" + sheet), &texture);
        EXPECT_FALSE(frames.empty()) << "no frames (run scripts/make-art " << sheet << ")";
        EXPECT_TRUE(std::filesystem::is_regular_file(kAssets + "/hd/" + texture)) << texture;
    }
}

TEST(GeneratedAssets, EverySoundTheCodeNamesHasItsFile) {
    const std::set<std::string> named =
        NamedInTheCode(std::regex(R"re("([A-Za-z0-9_]+)\.(mp3|wav)")re"));
    EXPECT_GT(named.size(), 15u);
    std::string missing;
    for (const std::string& stem : named) {
        if (!std::filesystem::is_regular_file(kAssets + "/hd/" + stem + ".wav")) {
            missing += " " + stem;
        }
    }
    EXPECT_TRUE(missing.empty()) << "without a sound (run scripts/make-art):" << missing;
}

}  // namespace
