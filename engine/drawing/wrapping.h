#pragma once

#include <cstdint>

// Sums and differences of field coordinates wrap around rather than overflow, as the 32-bit
// values of SDL's rectangles that they end in do.
inline int64_t WrappingSum(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t WrappingDifference(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
