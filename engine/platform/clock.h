#pragma once

#include <cstdint>

// Milliseconds from an arbitrary fixed start; never steps backwards when the wall clock is set.
int64_t MonotonicMillis();

// Sleeps at least `milliseconds`.
void SleepMillis(int64_t milliseconds);
