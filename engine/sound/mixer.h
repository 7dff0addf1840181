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

// The effects sounding now, mixed into one stream. Plain single-threaded code: the audio callback
// owns it.
class Mixer {
public:
    explicit Mixer(const SoundBank& effects) : bank(effects) {}

    // Starts the effect `cue` asks for, beside those already sounding. With kMostVoices of them
    // sounding, the one nearest its end gives way. A cue for no known effect is ignored.
    void Start(const SoundCue& cue);
    // Writes the next `count` samples of the mix, silence where nothing sounds.
    void Mix(int16_t* out, size_t count);
    // Stops every effect at once.
    void Hush();
    bool Silent() const;

private:
    struct Voice {
        const std::vector<int16_t>* samples = nullptr;  // none: the voice is free
        size_t next = 0;
    };

    const SoundBank& bank;
    std::array<Voice, kMostVoices> voices{};
};
