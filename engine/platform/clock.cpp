/*
 * Reads the steady clock in whole milliseconds, dropping any fraction, and puts the calling thread
 * to sleep.
 */
#include "engine/platform/clock.h"

#include <chrono>
#include <thread>

int64_t MonotonicMillis() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void SleepMillis(int64_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
