#include <gtest/gtest.h>

#include "engine/Log.h"

namespace {

// While a QuietLog lives nothing reaches stderr; once it ends the lines are printed again.
TEST(QuietLog, SilencesTheLogOnlyWhileItLives) {
    testing::internal::CaptureStderr();
    {
        engine::QuietLog quiet;
        engine::Log("hidden %d", 1);
    }
    engine::LogWarning("shown %d", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown 2\n");
}

// By default a player sees warnings and errors only; the informational lines (requests, replies,
// ids) come with --verbose or log_level = info. A test's sink gets every line whatever the level.
TEST(LogLevels, InformationShowsOnlyWhenAskedFor) {
    const struct {
        const char* level;
        const char* shown;
    } cases[] = {{"", "warned\n"}, {"warning", "warned\n"}, {"info", "told\nwarned\n"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(engine::SetLogLevel(std::string(c.level)));
        testing::internal::CaptureStderr();
        engine::Log("told");
        engine::LogWarning("warned");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.shown) << c.level;
    }
    EXPECT_FALSE(engine::SetLogLevel(std::string("debug")));
    std::string sunk;
    engine::SetLogSink(
        [](const std::string& line, void* into) { *static_cast<std::string*>(into) += line; },
        &sunk);
    engine::SetLogLevel(engine::LogLevel::kWarning);
    engine::Log("told");
    engine::SetLogSink(nullptr, nullptr);
    EXPECT_EQ(sunk, "told\n");
}

}  // namespace
