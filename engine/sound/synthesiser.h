#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/sound/sound_effect.h"

// The rate every effect is made at and played at.
inline constexpr int64_t kSampleRate = 48000;

// The most effects that sound at once. Each is made no louder than this share of full scale, so
// that any mix of them fits in 16 bits without clipping.
inline constexpr int64_t kMostVoices = 3;
inline constexpr int16_t kVoicePeak = 32767 / kMostVoices;

// No effect lasts longer than this: the game's are short, and a longer one would take more
// memory than a sound is worth.
inline constexpr int64_t kLongestEffectMillis = 60'000;
inline constexpr int64_t kMostPitchSteps = 128;

// Why `effect` cannot be made, or nothing where it can: a tone that starts before the effect,
// lasts less than nothing or ends past kLongestEffectMillis; a pitch below 0 Hz, or a level or a
// step ratio that is not a finite number (a ratio must be above 0); more than kMostPitchSteps.
std::string WhyUnplayable(const SoundEffect& effect);

// The mono samples of `effect` at pitch step `step` (0 for its own pitches), at `sampleRate`;
// none for an effect that cannot be made.
// An effect whose overlapping tones would add up beyond its loudest is scaled down as a whole, so
// that its peak is at most kVoicePeak.
std::vector<int16_t> Synthesise(const SoundEffect& effect, int64_t step, int64_t sampleRate);
