#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace engine {

// A source of raw 32-bit values (a UniformRandomBitGenerator).
class RandomBits {
public:
    using result_type = std::uint32_t;
    virtual ~RandomBits() = default;
    virtual std::uint32_t Next() = 0;
    std::uint32_t operator()() { return Next(); }
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return 0xFFFFFFFFu; }
};

// MT19937 (32-bit) behind the RandomBits interface: the same stream as std::mt19937 seeded with
// the same value, draw for draw. The rules make a fresh generator for nearly every roll and take
// one or two draws from it, so this one pays only for the state those draws read: the seeding
// walk runs as far as the next draw needs (the first draw reads words 0, 1 and 397) and the state
// is twisted one word per draw instead of all 624 words before the first.
class MersenneBits : public RandomBits {
public:
    explicit MersenneBits(std::uint32_t seed) : seeded_(1) { state_[0] = seed; }
    std::uint32_t Next() override;

    // How many generators SeedTogether makes at once.
    static constexpr int kTogether = 32;
    // Generators for kTogether seeds, each the same as MersenneBits(seed). The seeding walk is a
    // chain of 399 multiplications, each waiting for the one before; the walks of all the seeds
    // run side by side in vector lanes, and each generator keeps only the words its first three
    // draws read (words 0 to 3 and 397 to 399): a fourth draw walks the words between again.
    // `widest`: in the widest lanes the processor has (AVX2 where there is); false: in the lanes
    // every x86-64 processor has (the same words; the tests compare both).
    static std::array<std::unique_ptr<MersenneBits>, kTogether> SeedTogether(
        const std::array<std::uint32_t, kTogether>& seeds, bool widest = true);

    // A roll makes one and drops it right after: the storage of the last ones dropped (on this
    // thread) serves the next instead of a trip through the allocator for 2.5 KB.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory, std::size_t size);

private:
    static constexpr int kWords = 624;
    static constexpr int kShift = 397;
    // The words SeedTogether keeps: the first three draws read words 0 to 3 and 397 to 399.
    static constexpr int kKeptLow = 4;
    static constexpr int kKeptHigh = kShift + 3;
    void SeedUpTo(int words);

    std::uint32_t state_[kWords];
    int seeded_;          // words [0, seeded_) hold their seeding value (or a later one)
    int seededHigh_ = 0;  // and so do words [kShift, seededHigh_), when seededHigh_ > kShift
    int index_ = 0;       // the word the next draw twists and returns
};

// The fresh generators of a seeded run, in order: the n-th (from 1) is MersenneBits(seedOf(n)).
// They are made MersenneBits::kTogether at a time (MersenneBits::SeedTogether), as the rules take
// one for nearly every roll.
class MersenneSeries {
public:
    explicit MersenneSeries(std::function<std::uint32_t(std::uint32_t n)> seedOf)
        : seedOf_(std::move(seedOf)) {}
    std::unique_ptr<RandomBits> Next();

private:
    std::function<std::uint32_t(std::uint32_t)> seedOf_;
    std::uint32_t made_ = 0;  // generators seeded so far
    std::array<std::unique_ptr<MersenneBits>, MersenneBits::kTogether> ahead_;
    size_t nextAhead_ = MersenneBits::kTogether;  // the next of `ahead_` to hand out; none left
};

// Uniform integer in [low, high] by rejection: with r = high - low + 1 and
// scale = floor((2^32 - 1) / r), draw until a value is below r * scale and return
// low + value / scale; when r wraps to 0 (the full 32-bit range) return low + one raw draw.
// The exact algorithm matters: scripted tests feed raw values and expect these results.
std::int64_t UniformInt(RandomBits& bits, std::int64_t low, std::int64_t high);

// The raw value that UniformInt(bits, low, high) maps to `result` (for scripting rolls).
std::uint32_t RawForUniform(std::int64_t result, std::int64_t low, std::int64_t high);

// The process-wide generator of the number utilities. Its seed comes from the device's random
// source at first use; tests replace it (SetProcessRandom) to script draws.
RandomBits& ProcessRandom();
void SetProcessRandom(std::unique_ptr<RandomBits> bits);

// The "freshly seeded" generators of the rules: each call makes a new generator, by default an
// MT19937 seeded from std::random_device. Tests install a factory to script the rolls.
using FreshRandomFactory = std::function<std::unique_ptr<RandomBits>()>;
std::unique_ptr<RandomBits> FreshRandom();
void SetFreshRandomFactory(FreshRandomFactory factory);  // empty: back to the device source

// Replays a fixed list of raw values, then repeats the last one (or 0 when empty).
class ScriptedBits : public RandomBits {
public:
    explicit ScriptedBits(std::vector<std::uint32_t> values) : values_(std::move(values)) {}
    std::uint32_t Next() override;
    size_t Used() const { return next_; }

private:
    std::vector<std::uint32_t> values_;
    size_t next_ = 0;
};

}  // namespace engine
