#pragma once

#include <limits>

// Counters of the saved records are 32-bit integers, and a stored or imported number past their
// range is read as the nearest end of it (2,147,483,647). Progress that adds to such a counter
// must stay at that end rather than wrap to a large negative number, which would make a stage
// step, an experience total or an inbox id meaningless for good.
inline int SaturatingAdd(int value, int amount) {
    int sum = 0;
    if (__builtin_add_overflow(value, amount, &sum)) {
        return amount > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    }
    return sum;
}

inline int SaturatingSubtract(int value, int amount) {
    int difference = 0;
    if (__builtin_sub_overflow(value, amount, &difference)) {
        return amount < 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    }
    return difference;
}
