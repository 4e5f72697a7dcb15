#include "engine/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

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

TEST(MersenneBits, DrawsTheStandardGeneratorsStreamForEverySeedAndLength) {
    // The lengths sit on the edges of the lazy seeding and twisting: the first draw, the last
    // word whose twist reads a word not yet seeded (226), the first that reads a word twisted in
    // the same round (227), the end of the first round (624) and rounds after it.
    const std::uint32_t seeds[] = {0u,          1u,          5489u,      0xFFFFFFFFu,
                                   0x9E3779B9u, 0x3C6EF373u, 123456789u, 0x80000000u};
    const int lengths[] = {1,   2,   3,   225, 226, 227, 228,  396,
                           397, 398, 622, 623, 624, 625, 1248, 3000};
    for (std::uint32_t seed : seeds) {
        for (int length : lengths) {
            engine::MersenneBits lazy(seed);
            std::mt19937 standard(seed);
            for (int draw = 0; draw < length; ++draw) {
                ASSERT_EQ(lazy.Next(), static_cast<std::uint32_t>(standard()))
                    << "seed " << seed << ", draw " << draw << " of " << length;
            }
        }
    }
}

TEST(MersenneBits, SeededTogetherEachDrawsTheStandardGeneratorsStream) {
    // The same edges, and those of the words kept from the walk together (the fourth draw is
    // the first to walk again, from the fourth word), over seeds of every kind in every lane.
    const std::uint32_t some[] = {0u,          1u,          5489u,       0xFFFFFFFFu,
                                  0x9E3779B9u, 0x3C6EF373u, 123456789u,  0x80000000u,
                                  7u,          7u,          0x12345678u, 42u};
    const int lengths[] = {1, 2, 3, 4, 5, 226, 227, 397, 398, 399, 400, 401, 624, 625, 1300};
    constexpr int kTogether = engine::MersenneBits::kTogether;
    for (int shift = 0; shift < 3; ++shift) {
        std::array<std::uint32_t, kTogether> seeds;
        for (int k = 0; k < kTogether; ++k) {
            seeds[k] = some[(k + 5 * shift) % std::size(some)] ^ static_cast<std::uint32_t>(shift);
        }
        for (int length : lengths) {
            for (const bool widest : {true, false}) {
                auto together = engine::MersenneBits::SeedTogether(seeds, widest);
                for (int k = 0; k < kTogether; ++k) {
                    std::mt19937 standard(seeds[k]);
                    for (int draw = 0; draw < length; ++draw) {
                        ASSERT_EQ(together[k]->Next(), static_cast<std::uint32_t>(standard()))
                            << "seed " << seeds[k] << " in lane " << k << ", draw " << draw
                            << " of " << length << (widest ? "" : ", plain lanes");
                    }
                }
            }
        }
    }
}

TEST(MersenneSeries, TheNthGeneratorIsSeededWithTheNthSeed) {
    engine::MersenneSeries series([](std::uint32_t n) { return 1000u + n * n; });
    // Kept or dropped at once, taken one or more draws from: each is its own.
    std::vector<std::unique_ptr<engine::RandomBits>> kept;
    // More than two batches of generators seeded together.
    const std::uint32_t count = 2 * engine::MersenneBits::kTogether + 5;
    for (std::uint32_t n = 1; n <= count; ++n) {
        auto fresh = series.Next();
        std::mt19937 standard(1000u + n * n);
        const int draws = n % 3 == 0 ? 5 : 1;
        for (int draw = 0; draw < draws; ++draw) {
            ASSERT_EQ(fresh->Next(), static_cast<std::uint32_t>(standard())) << "n " << n;
        }
        if (n % 2 == 0) {
            kept.push_back(std::move(fresh));
        }
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        const std::uint32_t n = 2 * static_cast<std::uint32_t>(i + 1);
        std::mt19937 standard(1000u + n * n);
        for (int skip = 0; skip < (n % 3 == 0 ? 5 : 1); ++skip) {
            standard();
        }
        EXPECT_EQ(kept[i]->Next(), static_cast<std::uint32_t>(standard())) << "n " << n;
    }
}

TEST(FreshRandom, ATestFactoryScriptsEveryNewGenerator) {
    engine::SetFreshRandomFactory(
        [] { return std::make_unique<engine::ScriptedBits>(std::vector<std::uint32_t>{7}); });
    EXPECT_EQ(engine::FreshRandom()->Next(), 7u);
    EXPECT_EQ(engine::FreshRandom()->Next(), 7u);
    engine::SetFreshRandomFactory({});
}

}  // namespace
