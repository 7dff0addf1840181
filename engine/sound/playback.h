#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/sound/cue_ring.h"
#include "engine/sound/mixer.h"

// What the audio callback plays from: the effects, the mixer, and the ring of cues and mutes that
// the render thread hands on to it.
struct Playback {
    explicit Playback(SoundBank effects) : bank(std::move(effects)), mixer(bank) {}
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // SDL's audio callback, on `playback`: starts what the ring holds and hushes where it says,
    // in their order, and writes the mix. Audio thread.
    static void Fill(void* playback, uint8_t* stream, int bytes);
    // The audio thread has ended: starts the ring and the mixer afresh for the next device.
    void Reset();

    // Not a count of cues: the mixer is sounding.
    static constexpr uint64_t kSounding = UINT64_MAX;

    SoundBank bank;
    Mixer mixer;
    CueRing ring;
    // How many cues the audio thread had taken when the mixer last fell silent.
    std::atomic<uint64_t> silentAfter = 0;
};
