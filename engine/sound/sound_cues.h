#pragma once

#include <utility>
#include <vector>

#include "engine/sound/sound_effect.h"

// What the world asks to be heard, in the order it asked. The world's code adds to it under the
// frame's world lock, as it changes anything else; the render loop takes it all each pass, under
// the same lock, and plays it.
class SoundCues {
public:
    // More than a pass's worth is a burst nobody could hear apart; the rest is dropped.
    static constexpr size_t kMostPending = 32;

    void Play(int64_t effect, int64_t step = 0) {
        if (pending.size() < kMostPending) pending.push_back({effect, step});
    }
    std::vector<SoundCue> TakeAll() { return std::exchange(pending, {}); }

private:
    std::vector<SoundCue> pending;
};
