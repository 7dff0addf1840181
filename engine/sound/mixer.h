#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/sound/sound_effect.h"
#include "engine/sound/synthesiser.h"

// Every effect of a game at every pitch step, synthesised once: the samples of effect E at step S
// are Samples[E][S].
struct SoundBank {
    std::vector<std::vector<std::vector<int16_t>>> Samples;
};

// Every one of `effects` at each of its pitch steps, at kSampleRate.
SoundBank MakeSoundBank(const std::vector<SoundEffect>& effects);

// An effect cut short fades out over this many samples (5 ms) rather than stepping to nothing,
// which would click.
inline constexpr size_t kFadeSamples = kSampleRate / 200;

// The effects sounding now, mixed into one stream. Plain single-threaded code: the audio callback
// owns it.
class Mixer {
public:
    explicit Mixer(const SoundBank& effects);

    // Starts the effect `cue` asks for, beside those already sounding. With kMostVoices of them
    // sounding, the one nearest its end fades out and the new one starts in its place after the
    // fade, so that no more than kMostVoices ever sound together. A cue for no known effect is
    // ignored.
    void Start(const SoundCue& cue);
    // Writes the next `count` samples of the mix, silence where nothing sounds.
    void Mix(int16_t* out, size_t count);
    // Fades out every effect, and drops those waiting for a fade to end.
    void Hush();
    // Stops every effect at once, for a device that no longer plays.
    void Stop();
    bool Silent() const;

private:
    struct Voice {
        const std::vector<int16_t>* samples = nullptr;  // none: the voice is free
        size_t next = 0;
        bool fading = false;
        size_t faded = 0;                               // samples into its fade
        const std::vector<int16_t>* after = nullptr;    // starts once the fade has ended
    };
    // Samples the voice has left to give, counting what waits for its fade.
    static size_t Left(const Voice& voice);

    const SoundBank& bank;
    std::array<Voice, kMostVoices> voices{};
    // A raised cosine from just below 1 down to 0: the fade starts as gently as it ends.
    std::array<float, kFadeSamples> fadeGain{};
};
