#pragma once

#include <cstdint>

// Both loops aim at one pass per 16 ms (62.5 Hz).
inline constexpr int64_t kPassPeriodMs = 16;

// How long to wait after a pass that took `elapsedMs`. A long pass is not made up for: the next
// pass simply starts at once.
constexpr int64_t PauseAfterPass(int64_t elapsedMs) {
    const int64_t pause = kPassPeriodMs - elapsedMs;
    return pause > 0 ? pause : 0;
}
