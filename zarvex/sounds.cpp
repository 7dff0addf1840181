#include "zarvex/sounds.h"

#include <cmath>

std::vector<SoundEffect> ZarvexSoundEffects() {
    const double semitone = std::pow(2.0, 1.0 / 12.0);
    std::vector<SoundEffect> effects(5);
    // A rising arpeggio, C E G C.
    effects[kSoundStart].tones = {
        {Wave::Triangle, 523.3, 523.3, 0, 90, 1.0},
        {Wave::Triangle, 659.3, 659.3, 60, 90, 1.0},
        {Wave::Triangle, 784.0, 784.0, 120, 90, 1.0},
        {Wave::Triangle, 1046.5, 1046.5, 180, 120, 1.0},
    };
    // A bright upward blip with a ring above it.
    effects[kSoundScore] = {{
                                {Wave::Square, 660, 990, 0, 70, 0.6},
                                {Wave::Sine, 1320, 1320, 30, 90, 0.8},
                            },
                            kScorePitchSteps,
                            semitone};
    // A long fall with a hiss over it, the longest of them.
    effects[kSoundDeath].tones = {
        {Wave::Square, 440, 55, 0, 700, 0.7},
        {Wave::Noise, 3000, 300, 0, 450, 0.5},
    };
    effects[kSoundPause].tones = {
        {Wave::Triangle, 660, 660, 0, 70, 1.0},
        {Wave::Triangle, 440, 440, 70, 90, 1.0},
    };
    effects[kSoundUnpause].tones = {
        {Wave::Triangle, 440, 440, 0, 70, 1.0},
        {Wave::Triangle, 660, 660, 70, 90, 1.0},
    };
    effects[kSoundStart].name = "start";
    effects[kSoundScore].name = "score";
    effects[kSoundDeath].name = "death";
    effects[kSoundPause].name = "pause";
    effects[kSoundUnpause].name = "unpause";
    return effects;
}
