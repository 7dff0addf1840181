/*
 * Synthesises each pitch step of the effects up front, then adds the sounding ones into one 16-bit
 * stream. Voices only point into the bank, so it must outlive the mixer and stay unchanged. Start
 * fills a free voice, or sets a busy one fading with the new effect queued behind it; Mix moves
 * voices on and frees them.
 */
#include "engine/sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

SoundBank MakeSoundBank(const std::vector<SoundEffect>& effects) {
    SoundBank bank;
    for (const SoundEffect& effect : effects) {
        auto& steps = bank.Samples.emplace_back();
        for (int64_t step = 0; step < std::max<int64_t>(effect.pitchSteps, 1); ++step) {
            steps.push_back(Synthesise(effect, step, kSampleRate));
        }
    }
    return bank;
}

Mixer::Mixer(const SoundBank& effects) : bank(effects) {
    for (size_t i = 0; i < kFadeSamples; ++i) {
        const double through = static_cast<double>(i + 1) / static_cast<double>(kFadeSamples);
        fadeGain[i] = static_cast<float>((1 + std::cos(std::numbers::pi * through)) / 2);
    }
}

size_t Mixer::Left(const Voice& voice) {
    if (voice.samples == nullptr) return 0;
    if (!voice.fading) return voice.samples->size() - voice.next;
    const size_t fadeLeft = std::min(kFadeSamples - voice.faded, voice.samples->size() - voice.next);
    return fadeLeft + (voice.after == nullptr ? 0 : voice.after->size());
}

void Mixer::Start(const SoundCue& cue) {
    if (cue.effect < 0 || static_cast<size_t>(cue.effect) >= bank.Samples.size()) return;
    const auto& steps = bank.Samples[static_cast<size_t>(cue.effect)];
    if (steps.empty()) return;
    // With 3 steps, step 7 plays index 2 and step -1 plays index 0.
    const size_t step = std::min(static_cast<size_t>(std::max<int64_t>(cue.step, 0)), steps.size() - 1);
    // Mix reads a sample before it checks for the end, so an empty vector must not reach a voice.
    if (steps[step].empty()) return;  // an effect of no length
    // A free voice has 0 left, so it is picked before a busy one.
    Voice& taken = *std::min_element(voices.begin(), voices.end(),
                                     [](const Voice& a, const Voice& b) { return Left(a) < Left(b); });
    if (taken.samples == nullptr) {
        taken = {&steps[step]};
        return;
    }
    // A voice already fading keeps its place in the fade, and an effect queued on it earlier is
    // replaced unheard.
    taken.fading = true;
    taken.after = &steps[step];
}

void Mixer::Mix(int16_t* out, size_t count) {
    std::fill(out, out + count, int16_t{0});
    for (Voice& voice : voices) {
        for (size_t i = 0; i < count && voice.samples != nullptr; ++i) {
            const int16_t sample = (*voice.samples)[voice.next++];
            // kMostVoices voices of at most kVoicePeak each add up within 16 bits.
            if (voice.fading) {
                out[i] = static_cast<int16_t>(out[i] + std::lround(sample * fadeGain[voice.faded++]));
            } else {
                out[i] = static_cast<int16_t>(out[i] + sample);
            }
            // With nothing queued, after is null and this frees the voice; otherwise the queued
            // effect starts at the next output sample, its counters back at 0.
            if (voice.next == voice.samples->size() || voice.faded == kFadeSamples) voice = {voice.after};
        }
    }
}

void Mixer::Hush() {
    for (Voice& voice : voices) {
        voice.fading = voice.samples != nullptr;
        voice.after = nullptr;
    }
}

void Mixer::Stop() { voices.fill({}); }

bool Mixer::Silent() const {
    return std::all_of(voices.begin(), voices.end(), [](const Voice& voice) { return voice.samples == nullptr; });
}
