#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One process-wide source of uniform random integers, seeded unpredictably at start-up and safe
// to draw from on both threads.
//
// A uniform draw from 0 to n - 1. `n` must be positive.
int64_t RandomBelow(int64_t n);

// While alive, RandomBelow returns these values in order instead of random ones, so that tests
// can say exactly what every draw yields. A draw past the end, or a value outside the range
// asked for, throws std::logic_error: a test that draws more or differently than it expects
// fails loudly.
class ScriptedRandom {
public:
    explicit ScriptedRandom(std::vector<int64_t> values);
    ~ScriptedRandom();
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    // How many scripted values have not been drawn yet.
    size_t Remaining() const;
};
