#include "engine/Random.h"

#include <gtest/gtest.h>

namespace {

TEST(UniformInt, ScriptedRawValuesMapToTheRollsTheyWereMadeFor) {
    struct Case {
        std::int64_t low, high, result;
    };
    for (Case c : {Case{1, 1000, 1}, Case{1, 1000, 1000}, Case{1, 1000, 437}, Case{0, 999, 0},
                   Case{3, 7, 5}, Case{-5, 5, -5}}) {
        engine::ScriptedBits bits({engine::RawForUniform(c.result, c.low, c.high)});
        EXPECT_EQ(engine::UniformInt(bits, c.low, c.high), c.result) << c.low << ".." << c.high;
    }
}

TEST(UniformInt, RejectsValuesAtOrAboveTheLastWholeBucket) {
    // r = 1000, scale = 4294967: values from 4294967000 up are drawn again.
    engine::ScriptedBits bits({4294967000u, 4294967295u, 4294966999u});
    EXPECT_EQ(engine::UniformInt(bits, 0, 999), 999);
    EXPECT_EQ(bits.Used(), 3u);
}

TEST(UniformInt, FullRangeTakesOneRawDraw) {
    engine::ScriptedBits bits({123456789u});
    EXPECT_EQ(engine::UniformInt(bits, 0, 0xFFFFFFFFll), 123456789);
}

TEST(FreshRandom, ATestFactoryScriptsEveryNewGenerator) {
    engine::SetFreshRandomFactory(
        [] { return std::make_unique<engine::ScriptedBits>(std::vector<std::uint32_t>{7}); });
    EXPECT_EQ(engine::FreshRandom()->Next(), 7u);
    EXPECT_EQ(engine::FreshRandom()->Next(), 7u);
    engine::SetFreshRandomFactory({});
}

}  // namespace
