#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/sound/sound_effect.h"

// Cues handed from one thread to one other without a lock, so that the audio callback never
// waits for a loop: the render thread puts, SDL's audio thread takes. A cue put while the ring is
// full is dropped. A mute goes through the ring too, as kHushCue, so that it hushes every cue put
// before it and none after.
class CueRing {
public:
    static constexpr SoundCue kHushCue{-1, -1};

    // Producer only. Gives false when the cue was dropped.
    bool Put(const SoundCue& cue) {
        const uint64_t at = written.load(std::memory_order_relaxed);
        if (at - taken.load(std::memory_order_acquire) == kSize) return false;
        slots[at % kSize] = cue;
        written.store(at + 1, std::memory_order_release);
        return true;
    }
    // Consumer only.
    std::optional<SoundCue> Take() {
        const uint64_t at = taken.load(std::memory_order_relaxed);
        if (at == written.load(std::memory_order_acquire)) return std::nullopt;
        const SoundCue cue = slots[at % kSize];
        taken.store(at + 1, std::memory_order_release);
        return cue;
    }
    // How many cues the consumer has taken so far; either side.
    uint64_t Taken() const { return taken.load(std::memory_order_acquire); }

private:
    static constexpr uint64_t kSize = 64;
    std::array<SoundCue, kSize> slots{};
    std::atomic<uint64_t> written = 0;
    std::atomic<uint64_t> taken = 0;
};
