#pragma once

#include <chrono>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "tests/e2e/harness.h"

// Plays random keys with a fixed seed: steering keys most often, Return and Escape, and keys the
// game ignores; mostly quick taps, often faster than a frame, and now and then a hold long
// enough for the X server to auto-repeat it.
class RandomKeys {
public:
    RandomKeys(XClient& client, uint32_t seed) : x(client), random(seed) {}

    // Sends key events for `duration`, and on until `enough(events sent so far)` holds where a busy
    // machine got less done by then, for three times `duration` at most; calls `every` about every
    // `period` in between. Gives the number of events sent.
    template <typename Callback, typename Enough>
    int PlayFor(std::chrono::milliseconds duration, std::chrono::milliseconds period, Callback every,
                Enough enough) {
        const Deadline end = Deadline::In(duration);
        const Deadline longest = Deadline::In(3 * duration);
        Deadline nextCall = Deadline::In(period);
        int events = 0;
        while (!end.Passed() || (!enough(events) && !longest.Passed())) {
            const std::string key = PickKey();
            x.Press(key);
            SleepFor(std::chrono::milliseconds(Chance(200) ? Between(600, 1200) : Between(0, 6)));
            x.Release(key);
            events += 2;
            SleepFor(std::chrono::milliseconds(Between(0, 6)));
            if (nextCall.Passed()) {
                every();
                nextCall = Deadline::In(period);
            }
        }
        return events;
    }

    template <typename Callback>
    int PlayFor(std::chrono::milliseconds duration, std::chrono::milliseconds period, Callback every) {
        return PlayFor(duration, period, every, [](int) { return true; });
    }

private:
    std::string PickKey() {
        static const char* const keys[] = {"w",  "a", "s", "d", "Return", "Return", "Escape", "x", "space",
                                           "Up", "q", "1", "z", "Tab",    "F1",     "m",      "5"};
        return keys[Between(0, std::size(keys) - 1)];
    }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    bool Chance(int oneIn) { return Between(1, oneIn) == 1; }

    XClient& x;
    std::mt19937 random;
};
