#include "engine/Random.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace engine {
namespace {

std::unique_ptr<RandomBits>& ProcessSlot() {
    static std::unique_ptr<RandomBits> slot;
    return slot;
}

FreshRandomFactory& FactorySlot() {
    static FreshRandomFactory factory;
    return factory;
}

std::uint32_t DeviceSeed() {
    std::random_device device;
    return device();
}

}  // namespace

namespace {

// The storage of the last few generators dropped: a series makes kTogether at a time, and a
// roll may still hold one or two of the batch before.
struct SpareGenerators {
    static constexpr int kKept = MersenneBits::kTogether + 8;
    void* memory[kKept] = {};
    int count = 0;
    ~SpareGenerators() {
        for (int i = 0; i < count; ++i) {
            ::operator delete(memory[i]);
        }
    }
};

SpareGenerators& Spares() {
    thread_local SpareGenerators spares;
    return spares;
}

constexpr std::uint32_t kSeedFactor = 1812433253u;

// The seeding walk of kTogether generators side by side: words 1 to 3 and 397 to 399 of each
// (`low[w - 1][k]`, `high[w - 397][k]` for the k-th seed), the values std::mt19937's seeding
// gives them. Unsigned 32-bit arithmetic in any lane width is the same arithmetic, so the lanes
// give the scalar walk's words exactly. Four vectors of eight lanes, each its own chain: while one
// waits for its multiplication the others go on (named, so that they stay in registers).
using Lanes = std::uint32_t __attribute__((vector_size(32)));  // eight words
static_assert(MersenneBits::kTogether == 4 * 8);
using SeedWords = std::uint32_t[3][MersenneBits::kTogether];

inline __attribute__((always_inline)) void WalkSeeds(const std::uint32_t* seeds, SeedWords& low,
                                                     SeedWords& high) {
    Lanes a, b, c, d;
    std::memcpy(&a, seeds, sizeof a);
    std::memcpy(&b, seeds + 8, sizeof b);
    std::memcpy(&c, seeds + 16, sizeof c);
    std::memcpy(&d, seeds + 24, sizeof d);
    const auto step = [&a, &b, &c, &d](std::uint32_t word) {
        a = kSeedFactor * (a ^ (a >> 30)) + word;
        b = kSeedFactor * (b ^ (b >> 30)) + word;
        c = kSeedFactor * (c ^ (c >> 30)) + word;
        d = kSeedFactor * (d ^ (d >> 30)) + word;
    };
    const auto keep = [&a, &b, &c, &d](std::uint32_t* into) {
        std::memcpy(into, &a, sizeof a);
        std::memcpy(into + 8, &b, sizeof b);
        std::memcpy(into + 16, &c, sizeof c);
        std::memcpy(into + 24, &d, sizeof d);
    };
    for (std::uint32_t word = 1; word <= 3; ++word) {
        step(word);
        keep(low[word - 1]);
    }
    for (std::uint32_t word = 4; word < 397; ++word) {
        step(word);
    }
    for (std::uint32_t word = 397; word <= 399; ++word) {
        step(word);
        keep(high[word - 397]);
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void WalkSeedsAvx2(const std::uint32_t* seeds, SeedWords& low,
                                                   SeedWords& high) {
    WalkSeeds(seeds, low, high);
}
#endif

void WalkSeedsPlain(const std::uint32_t* seeds, SeedWords& low, SeedWords& high) {
    WalkSeeds(seeds, low, high);
}

void WalkSeedsHere(const std::uint32_t* seeds, SeedWords& low, SeedWords& high, bool widest) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (widest && avx2) {
        WalkSeedsAvx2(seeds, low, high);
        return;
    }
#endif
    WalkSeedsPlain(seeds, low, high);
}

}  // namespace

void* MersenneBits::operator new(std::size_t size) {
    SpareGenerators& spares = Spares();
    if (spares.count > 0 && size == sizeof(MersenneBits)) {
        return spares.memory[--spares.count];
    }
    return ::operator new(size);
}

void MersenneBits::operator delete(void* memory, std::size_t size) {
    SpareGenerators& spares = Spares();
    if (spares.count < SpareGenerators::kKept && size == sizeof(MersenneBits)) {
        spares.memory[spares.count++] = memory;
        return;
    }
    ::operator delete(memory);
}

std::array<std::unique_ptr<MersenneBits>, MersenneBits::kTogether> MersenneBits::SeedTogether(
    const std::array<std::uint32_t, kTogether>& seeds, bool widest) {
    SeedWords low, high;
    WalkSeedsHere(seeds.data(), low, high, widest);
    std::array<std::unique_ptr<MersenneBits>, kTogether> made;
    for (int k = 0; k < kTogether; ++k) {
        auto generator = std::make_unique<MersenneBits>(seeds[k]);
        for (int w = 1; w < kKeptLow; ++w) {
            generator->state_[w] = low[w - 1][k];
        }
        for (int w = kShift; w < kKeptHigh; ++w) {
            generator->state_[w] = high[w - kShift][k];
        }
        generator->seeded_ = kKeptLow;
        generator->seededHigh_ = kKeptHigh;
        made[k] = std::move(generator);
    }
    return made;
}

std::unique_ptr<RandomBits> MersenneSeries::Next() {
    if (nextAhead_ == ahead_.size()) {
        std::array<std::uint32_t, MersenneBits::kTogether> seeds;
        for (auto& seed : seeds) {
            seed = seedOf_(++made_);
        }
        ahead_ = MersenneBits::SeedTogether(seeds);
        nextAhead_ = 0;
    }
    return std::move(ahead_[nextAhead_++]);
}

void MersenneBits::SeedUpTo(int words) {
    for (int i = seeded_; i < words; ++i) {
        const std::uint32_t previous = state_[i - 1];
        state_[i] = kSeedFactor * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(i);
    }
    if (words > seeded_) {
        seeded_ = words;
    }
}

std::uint32_t MersenneBits::Next() {
    constexpr std::uint32_t kUpper = 0x80000000u, kLower = 0x7FFFFFFFu, kMatrix = 0x9908B0DFu;
    if (index_ == kWords) {
        index_ = 0;
    }
    const int i = index_++;
    // Twisting word i reads words i + 1 and i + 397 as they were before this round's twist (or,
    // past the end, the words already twisted this round): the same values the whole-state twist
    // reads, so twisting word by word gives the same stream.
    // A generator seeded together with others holds the words of its first three draws
    // (i + 1 < seeded_, i + kShift < seededHigh_); the walk below reseeds the words between from
    // word seeded_ - 1, which no draw has twisted yet, to the same values.
    if (seeded_ < kWords && (i + 1 >= seeded_ || i + kShift >= seededHigh_)) {
        SeedUpTo(std::min(kWords, i + kShift + 1));
    }
    const std::uint32_t mixed = (state_[i] & kUpper) | (state_[(i + 1) % kWords] & kLower);
    std::uint32_t word =
        state_[(i + kShift) % kWords] ^ (mixed >> 1) ^ ((mixed & 1u) ? kMatrix : 0u);
    state_[i] = word;
    word ^= word >> 11;
    word ^= (word << 7) & 0x9D2C5680u;
    word ^= (word << 15) & 0xEFC60000u;
    word ^= word >> 18;
    return word;
}

std::int64_t UniformInt(RandomBits& bits, std::int64_t low, std::int64_t high) {
    const std::uint32_t range = static_cast<std::uint32_t>(high - low + 1);
    if (range == 0) {
        return low + bits.Next();
    }
    const std::uint32_t scale = 0xFFFFFFFFu / range;
    const std::uint64_t limit = static_cast<std::uint64_t>(range) * scale;
    std::uint32_t value;
    do {
        value = bits.Next();
    } while (value >= limit);
    return low + value / scale;
}

std::uint32_t RawForUniform(std::int64_t result, std::int64_t low, std::int64_t high) {
    const std::uint32_t range = static_cast<std::uint32_t>(high - low + 1);
    if (range == 0) {
        return static_cast<std::uint32_t>(result - low);
    }
    const std::uint32_t scale = 0xFFFFFFFFu / range;
    return static_cast<std::uint32_t>(result - low) * scale;
}

RandomBits& ProcessRandom() {
    auto& slot = ProcessSlot();
    if (!slot) {
        slot = std::make_unique<MersenneBits>(DeviceSeed());
    }
    return *slot;
}

void SetProcessRandom(std::unique_ptr<RandomBits> bits) {
    ProcessSlot() = std::move(bits);
}

std::unique_ptr<RandomBits> FreshRandom() {
    if (auto& factory = FactorySlot()) {
        return factory();
    }
    return std::make_unique<MersenneBits>(DeviceSeed());
}

void SetFreshRandomFactory(FreshRandomFactory factory) {
    FactorySlot() = std::move(factory);
}

std::uint32_t ScriptedBits::Next() {
    if (values_.empty()) {
        return 0;
    }
    std::uint32_t value = values_[next_ < values_.size() ? next_ : values_.size() - 1];
    ++next_;
    return value;
}

}  // namespace engine
