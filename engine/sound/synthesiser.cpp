#include "engine/sound/synthesiser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Long enough to keep a tone's onset from clicking, short enough to keep it crisp.
constexpr double kAttackSeconds = 0.004;

// A repeatable hiss: every start of the game makes the same effects.
class NoiseSource {
public:
    // A level in [-1, 1].
    double Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 11) / static_cast<double>(uint64_t{1} << 52) - 1.0;
    }

private:
    uint64_t state = 0x9E3779B97F4A7C15u;
};

// The level of a tone at `t` of `length` seconds: a quick linear rise, then a fall that reaches
// nothing at the end.
double Envelope(double t, double length) {
    const double attack = std::min(kAttackSeconds, length / 4);
    if (t < attack) return t / attack;
    const double left = 1.0 - (t - attack) / (length - attack);
    return left * left;
}

// Adds `tone`, with its pitches times `pitch`, to `mix`.
void AddTone(const Tone& tone, double pitch, int64_t sampleRate, std::vector<double>& mix) {
    const int64_t first = tone.startMillis * sampleRate / 1000;
    const int64_t count = tone.millis * sampleRate / 1000;
    if (count <= 0) return;
    const double length = static_cast<double>(count) / static_cast<double>(sampleRate);
    // The pitch glides evenly on a musical scale, not in hertz; a scale has no 0 Hz, so a glide
    // to or from it goes evenly in hertz.
    const double fromHz = tone.fromHz * pitch;
    const double toHz = tone.toHz * pitch;
    const bool onAScale = tone.fromHz > 0 && tone.toHz > 0;
    const double glide = onAScale ? std::log(tone.toHz / tone.fromHz) : 0;
    NoiseSource noise;
    double noiseLevel = noise.Next();
    double phase = 0;  // cycles, in [0, 1)
    for (int64_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(sampleRate);
        double wave = 0;
        switch (tone.wave) {
            case Wave::Sine:
                wave = std::sin(2 * std::numbers::pi * phase);
                break;
            case Wave::Square:
                wave = phase < 0.5 ? 1.0 : -1.0;
                break;
            case Wave::Triangle:
                wave = phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
                break;
            case Wave::Noise:
                wave = noiseLevel;
                break;
        }
        mix[static_cast<size_t>(first + i)] += tone.level * Envelope(t, length) * wave;
        const double hz = onAScale ? fromHz * std::exp(glide * t / length) : fromHz + (toHz - fromHz) * t / length;
        phase += hz / static_cast<double>(sampleRate);
        if (phase >= 1) {
            phase -= std::floor(phase);
            noiseLevel = noise.Next();
        }
    }
}

}  // namespace

std::string WhyUnplayable(const SoundEffect& effect) {
    if (!std::isfinite(effect.stepRatio) || effect.stepRatio <= 0) return "its step ratio is not a number above 0";
    if (effect.pitchSteps > kMostPitchSteps) return "more than " + std::to_string(kMostPitchSteps) + " pitch steps";
    const double highestPitch = std::pow(effect.stepRatio, static_cast<double>(std::max<int64_t>(effect.pitchSteps, 1) - 1));
    for (size_t i = 0; i < effect.tones.size(); ++i) {
        const Tone& tone = effect.tones[i];
        const std::string which = "tone " + std::to_string(i + 1) + " ";
        if (tone.startMillis < 0) return which + "starts before the effect";
        if (tone.millis < 0) return which + "lasts less than nothing";
        if (tone.startMillis > kLongestEffectMillis || tone.millis > kLongestEffectMillis - tone.startMillis) {
            return which + "ends more than " + std::to_string(kLongestEffectMillis / 1000) + " s into the effect";
        }
        if (!std::isfinite(tone.fromHz) || !std::isfinite(tone.toHz) || tone.fromHz < 0 || tone.toHz < 0 ||
            !std::isfinite(tone.fromHz * highestPitch) || !std::isfinite(tone.toHz * highestPitch)) {
            return which + "has a pitch that is not a number of hertz from 0 up";
        }
        if (!std::isfinite(tone.level)) return which + "has a level that is not a number";
    }
    return "";
}

std::vector<int16_t> Synthesise(const SoundEffect& effect, int64_t step, int64_t sampleRate) {
    if (!WhyUnplayable(effect).empty()) return {};
    int64_t total = 0;
    for (const Tone& tone : effect.tones) {
        total = std::max(total, (tone.startMillis + tone.millis) * sampleRate / 1000);
    }
    std::vector<double> mix(static_cast<size_t>(total), 0.0);
    const double pitch = std::pow(effect.stepRatio, static_cast<double>(step));
    for (const Tone& tone : effect.tones) AddTone(tone, pitch, sampleRate, mix);

    double peak = 1.0;
    for (const double sample : mix) peak = std::max(peak, std::abs(sample));
    std::vector<int16_t> samples(mix.size());
    std::transform(mix.begin(), mix.end(), samples.begin(),
                   [peak](double sample) { return static_cast<int16_t>(std::lround(sample / peak * kVoicePeak)); });
    return samples;
}
