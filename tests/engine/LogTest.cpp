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
    engine::Log("shown %d", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown 2\n");
}

}  // namespace
