#include "scene/KeptNotation.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(KeptNotation, ShowsWhatTheNotationOfEachValueShows) {
    // Each value after the one before it: the same value again, one that compares equal to the
    // one before with other bits (-0 after 0), values at the edges of the suffixes, NaN twice.
    const double values[] = {1234.5,
                             1234.5,
                             0.0,
                             -0.0,
                             -0.0,
                             999.0,
                             1000.0,
                             999999.9,
                             1e6,
                             1e78,
                             1e300,
                             2.5,
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::quiet_NaN(),
                             2.5};
    KeptNotation kept;
    for (double value : values) {
        EXPECT_EQ(kept.Of(value), QuillCommon::TransNumberPostfix(value)) << value;
    }
}

}  // namespace
