// The fresh generators of a seeded run: the rules make one for nearly every roll and take one
// draw from it, so what a roll costs is mostly the seeding walk of a new MT19937 as far as its
// first draw reads (398 words). Made one by one, each walk waits on its own chain of
// multiplications; made together by the run's series, the walks run side by side in vector lanes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "engine/Random.h"

namespace {

std::uint32_t SeedOf(std::uint32_t n) {
    return 1u ^ (0x9E3779B9u * n);
}

// A generator made for each roll, one draw each.
void BM_FreshGeneratorOneByOne(benchmark::State& state) {
    std::uint32_t n = 0;
    for (auto _ : state) {
        auto bits = std::make_unique<engine::MersenneBits>(SeedOf(++n));
        benchmark::DoNotOptimize(bits->Next());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreshGeneratorOneByOne);

// The same generators from a run's series (seeded together), one draw each.
void BM_FreshGeneratorFromSeries(benchmark::State& state) {
    engine::MersenneSeries series(SeedOf);
    for (auto _ : state) {
        auto bits = series.Next();
        benchmark::DoNotOptimize(bits->Next());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FreshGeneratorFromSeries);

}  // namespace

BENCHMARK_MAIN();
