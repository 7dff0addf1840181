#pragma once

#include <cstdint>
#include <vector>

#include "engine/sound/sound_effect.h"

// The rate every effect is made at and played at.
inline constexpr int64_t kSampleRate = 48000;

// The most effects that sound at once. Each is made no louder than this share of full scale, so
// that any mix of them fits in 16 bits without clipping.
inline constexpr int64_t kMostVoices = 3;
inline constexpr int16_t kVoicePeak = 32767 / kMostVoices;

// The mono samples of `effect` at pitch step `step` (0 for its own pitches), at `sampleRate`.
// An effect whose overlapping tones would add up beyond its loudest is scaled down as a whole, so
// that its peak is at most kVoicePeak.
std::vector<int16_t> Synthesise(const SoundEffect& effect, int64_t step, int64_t sampleRate);
