#include "engine/Random.h"

#include <algorithm>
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

// The storage of the last few generators dropped: a series makes four at a time.
struct SpareGenerators {
    static constexpr int kKept = 8;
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

std::array<std::unique_ptr<MersenneBits>, 4> MersenneBits::SeedFour(
    const std::array<std::uint32_t, 4>& seeds) {
    std::array<std::unique_ptr<MersenneBits>, 4> made;
    for (size_t k = 0; k < 4; ++k) {
        made[k] = std::make_unique<MersenneBits>(seeds[k]);
    }
    std::uint32_t* a = made[0]->state_;
    std::uint32_t* b = made[1]->state_;
    std::uint32_t* c = made[2]->state_;
    std::uint32_t* d = made[3]->state_;
    std::uint32_t wa = seeds[0], wb = seeds[1], wc = seeds[2], wd = seeds[3];
    for (int i = 1; i < kSeededAhead; ++i) {
        const auto word = static_cast<std::uint32_t>(i);
        wa = 1812433253u * (wa ^ (wa >> 30)) + word;
        wb = 1812433253u * (wb ^ (wb >> 30)) + word;
        wc = 1812433253u * (wc ^ (wc >> 30)) + word;
        wd = 1812433253u * (wd ^ (wd >> 30)) + word;
        a[i] = wa;
        b[i] = wb;
        c[i] = wc;
        d[i] = wd;
    }
    for (auto& generator : made) {
        generator->seeded_ = kSeededAhead;
    }
    return made;
}

std::unique_ptr<RandomBits> MersenneSeries::Next() {
    if (nextAhead_ == ahead_.size()) {
        std::array<std::uint32_t, 4> seeds;
        for (auto& seed : seeds) {
            seed = seedOf_(++made_);
        }
        ahead_ = MersenneBits::SeedFour(seeds);
        nextAhead_ = 0;
    }
    return std::move(ahead_[nextAhead_++]);
}

void MersenneBits::SeedUpTo(int words) {
    for (int i = seeded_; i < words; ++i) {
        const std::uint32_t previous = state_[i - 1];
        state_[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(i);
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
    if (seeded_ < kWords) {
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
