#pragma once

#include <cstdint>
#include <vector>

#include "engine/engine.h"

// The sounds of the rules, by their index among ZarvexSoundEffects().
enum ZarvexSound : int64_t {
    kSoundStart,    // a run starts or restarts
    kSoundScore,    // a point scored, at a pitch step that climbs with the run's score
    kSoundDeath,
    kSoundPause,
    kSoundUnpause,
};

// The score's pitch climbs a semitone a point, up to an octave.
inline constexpr int64_t kScorePitchSteps = 13;

std::vector<SoundEffect> ZarvexSoundEffects();
