// Replays the fuzz target's seed corpus through its checking function on every test run, so the
// seeds (valid seals, near misses, broken base64) are exercised without clang or libFuzzer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../fuzz/sealed_message.cpp"
#include "engine/Log.h"

namespace {

TEST(FuzzCorpusReplay, SealedMessageSeeds) {
    engine::SetLogSink([](const std::string&, void*) {}, nullptr);
    const std::filesystem::path corpus =
        std::filesystem::path(REALMTAP_SOURCE_DIR) / "fuzz/corpus/sealed_message";
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                        std::istreambuf_iterator<char>());
        const char* problem = fuzz::CheckSealedMessage(bytes.data(), bytes.size());
        EXPECT_EQ(problem, nullptr) << entry.path() << ": " << problem;
        ++seeds;
    }
    engine::SetLogSink(nullptr, nullptr);
    EXPECT_GE(seeds, 8u);
}

}  // namespace
