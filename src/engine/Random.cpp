#include "engine/Random.h"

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

void SetProcessRandom(std::unique_ptr<RandomBits> bits) { ProcessSlot() = std::move(bits); }

std::unique_ptr<RandomBits> FreshRandom() {
    if (auto& factory = FactorySlot()) {
        return factory();
    }
    return std::make_unique<MersenneBits>(DeviceSeed());
}

void SetFreshRandomFactory(FreshRandomFactory factory) { FactorySlot() = std::move(factory); }

std::uint32_t ScriptedBits::Next() {
    if (values_.empty()) {
        return 0;
    }
    std::uint32_t value = values_[next_ < values_.size() ? next_ : values_.size() - 1];
    ++next_;
    return value;
}

}  // namespace engine
