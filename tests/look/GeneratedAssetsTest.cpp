// The generated pictures and sounds cover what the game asks for: every picture of the art size
// table (but the transparent holders) and every sound the code names has its file in assets/hd,
// so a player never meets a placeholder or a silence where the game meant art or sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::string kAssets = std::string(REALMTAP_SOURCE_DIR) + "/assets";

bool IsHolder(const std::string& name) {
    return name == "blank.png" || name == "blank_mid.png" || name.rfind("blank_chr", 0) == 0;
}

TEST(GeneratedAssets, EveryPictureOfTheSizeTableHasItsFile) {
    std::ifstream table(kAssets + "/art_sizes.txt");
    ASSERT_TRUE(table) << "assets/art_sizes.txt";
    std::string line, missing;
    int pictures = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line.substr(0, line.find('#')));
        std::string name;
        if (!(fields >> name) || IsHolder(name)) {
            continue;
        }
        ++pictures;
        if (!std::filesystem::is_regular_file(kAssets + "/hd/" + name)) {
            missing += " " + name;
        }
    }
    EXPECT_GT(pictures, 200);
    EXPECT_TRUE(missing.empty()) << "without a file (run scripts/make-art):" << missing;
}

TEST(GeneratedAssets, EverySoundTheCodeNamesHasItsFile) {
    const std::regex sound(R"re("([A-Za-z0-9_]+)\.(mp3|wav)")re");
    std::set<std::string> named;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(REALMTAP_SOURCE_DIR) + "/src")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        for (std::sregex_iterator it(all.begin(), all.end(), sound), end; it != end; ++it) {
            named.insert((*it)[1]);
        }
    }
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
