// Every change of a balance goes through Purse (logic/GameCounters.cpp), so a rule about grants
// (a doubled reward, a log of payments) has one place to live. The check scans the sources for
// arithmetic on the three balance fields anywhere else.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// "nGem += 3", "->nSilver -= price", "nGold = nGold + 1" on the player's balances.
const std::regex& BalanceArithmetic() {
    static const std::regex pattern(R"re(\b(nGem|nGold|nSilver)\s*([-+*/]=|=[^=]))re");
    return pattern;
}

std::string Offenders(const fs::path& root) {
    std::string found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) {
            continue;
        }
        const std::string relative = fs::relative(path, root).generic_string();
        // The purse itself, and the records that declare and read the fields.
        if (relative == "logic/GameCounters.cpp" || relative.rfind("store/", 0) == 0) {
            continue;
        }
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (std::regex_search(line, BalanceArithmetic())) {
                found += "  " + relative + ":" + std::to_string(number) + ": " + line + "\n";
            }
        }
    }
    return found;
}

TEST(OneWayToPay, NoBalanceChangesOutsideThePurse) {
    const std::string found = Offenders(fs::path(REALMTAP_SOURCE_DIR) / "src");
    EXPECT_TRUE(found.empty()) << "pay through Purse::Add / Purse::Subtract instead:\n" << found;
}

TEST(OneWayToPay, TheScanFindsEachForm) {
    for (const char* line : {"player->nGem += 5;", "stats->nSilver -= price;", "nGold = 1;"}) {
        EXPECT_TRUE(std::regex_search(std::string(line), BalanceArithmetic())) << line;
    }
    for (const char* line : {"if (player->nGem == 5)", "double nGemPrice = 1;", "x = nGem;"}) {
        EXPECT_FALSE(std::regex_search(std::string(line), BalanceArithmetic())) << line;
    }
}

}  // namespace
