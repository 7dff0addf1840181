#include "engine/sound/mixer.h"

#include <algorithm>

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

void Mixer::Start(const SoundCue& cue) {
    if (cue.effect < 0 || static_cast<size_t>(cue.effect) >= bank.Samples.size()) return;
    const auto& steps = bank.Samples[static_cast<size_t>(cue.effect)];
    if (steps.empty()) return;
    const size_t step = std::min(static_cast<size_t>(std::max<int64_t>(cue.step, 0)), steps.size() - 1);
    const auto left = [](const Voice& voice) { return voice.samples == nullptr ? 0 : voice.samples->size() - voice.next; };
    Voice& taken = *std::min_element(voices.begin(), voices.end(),
                                     [&](const Voice& a, const Voice& b) { return left(a) < left(b); });
    taken = {&steps[step], 0};
}

void Mixer::Mix(int16_t* out, size_t count) {
    std::fill(out, out + count, int16_t{0});
    for (Voice& voice : voices) {
        if (voice.samples == nullptr) continue;
        const size_t played = std::min(count, voice.samples->size() - voice.next);
        // kMostVoices voices of at most kVoicePeak each add up within 16 bits.
        for (size_t i = 0; i < played; ++i) out[i] = static_cast<int16_t>(out[i] + (*voice.samples)[voice.next + i]);
        voice.next += played;
        if (voice.next == voice.samples->size()) voice = {};
    }
}

void Mixer::Hush() { voices.fill({}); }

bool Mixer::Silent() const {
    return std::all_of(voices.begin(), voices.end(), [](const Voice& voice) { return voice.samples == nullptr; });
}
