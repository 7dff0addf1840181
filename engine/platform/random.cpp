/*
 * Draws integers from one engine, or from a script while one is installed. Source makes the shared
 * state on first use, and its mutex is held for each access to the engine or the script.
 * ScriptedRandom holds nothing itself: it installs and removes the shared script.
 */
#include "engine/platform/random.h"

#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace {

struct RandomSource {
    RandomSource() {
        std::random_device device;
        std::seed_seq seeds{device(), device(), device(), device(), device(), device(), device(), device()};
        engine.seed(seeds);
    }

    std::mutex mutex;
    std::mt19937_64 engine;
    // No deque means random draws; an empty deque means a script that is used up, on which a draw
    // throws.
    std::optional<std::deque<int64_t>> script;
};

RandomSource& Source() {
    static RandomSource source;
    return source;
}

}  // namespace

int64_t RandomBelow(int64_t n) {
    if (n <= 0) throw std::invalid_argument("RandomBelow needs a positive bound, got " + std::to_string(n));
    RandomSource& source = Source();
    const std::lock_guard lock(source.mutex);
    if (source.script) {
        if (source.script->empty()) throw std::logic_error("scripted random source ran out");
        const int64_t value = source.script->front();
        source.script->pop_front();
        if (value < 0 || value >= n) {
            throw std::logic_error("scripted value " + std::to_string(value) + " is not below " + std::to_string(n));
        }
        return value;
    }
    return std::uniform_int_distribution<int64_t>(0, n - 1)(source.engine);
}

ScriptedRandom::ScriptedRandom(std::vector<int64_t> values) {
    RandomSource& source = Source();
    const std::lock_guard lock(source.mutex);
    // Replaces a script already installed, and the first destructor to run removes whichever is
    // there, so only one ScriptedRandom should be alive at a time.
    source.script.emplace(values.begin(), values.end());
}

ScriptedRandom::~ScriptedRandom() {
    RandomSource& source = Source();
    const std::lock_guard lock(source.mutex);
    source.script.reset();
}

size_t ScriptedRandom::Remaining() const {
    RandomSource& source = Source();
    const std::lock_guard lock(source.mutex);
    return source.script ? source.script->size() : 0;
}
