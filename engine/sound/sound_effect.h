#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The shape of one voice of an effect.
enum class Wave {
    Sine,
    Square,
    Triangle,
    // A new random level at every period of the pitch: a hiss that sweeps as the pitch does.
    Noise,
};

// One voice of an effect: `wave` gliding from `fromHz` to `toHz` over `millis`, starting
// `startMillis` into the effect; evenly on a musical scale, or evenly in hertz where an end is 0. It rises to `level` (of the effect's loudest, 1) within its
// first few milliseconds and dies away to nothing by its end, so that it never clicks.
struct Tone {
    Wave wave = Wave::Sine;
    double fromHz = 440;
    double toHz = 440;
    int64_t startMillis = 0;
    int64_t millis = 100;
    double level = 1;
};

// A sound the game makes, described by its few parameters and synthesised when the game starts:
// its tones, sounding together where they overlap, in `pitchSteps` variants, each one's pitches
// `stepRatio` times the one below, so that a game can let an effect climb.
struct SoundEffect {
    std::vector<Tone> tones;
    int64_t pitchSteps = 1;
    double stepRatio = 1;
    std::string name = "";  // for the report of an effect that cannot be made
};

// A request to hear an effect, by its index among the game's effects, at a pitch step; a step
// beyond the effect's last plays its last.
struct SoundCue {
    int64_t effect = 0;
    int64_t step = 0;
    friend bool operator==(const SoundCue&, const SoundCue&) = default;
};
