#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "common/QuillCommon.h"

// The notation of the last value asked for, kept while the same value (bit for bit: -0 equals 0
// but is its own value to print) comes back: a label that shows a figure which seldom changes
// beside one that changes with every strike.
class KeptNotation {
public:
    const std::string& Of(double value) {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        if (!known_ || bits != bits_) {
            text_ = QuillCommon::TransNumberPostfix(value);
            bits_ = bits;
            known_ = true;
        }
        return text_;
    }

private:
    bool known_ = false;
    std::uint64_t bits_ = 0;
    std::string text_;
};
