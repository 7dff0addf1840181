/*
 * Checks mixing by sums that can be worked out by hand: a test builds a bank of known samples,
 * starts effects on a mixer and looks at what the following mixes hold. A mixer keeps its place in
 * its effects from one mix to the next, so the order of starts and mixes is part of what is
 * tested. The last test needs no mixer: it fills and empties the cue ring.
 */
#include "engine/sound/mixer.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/sound/cue_ring.h"

namespace {

// A bank of hand-made samples, so that a mix can be checked sample by sample.
SoundBank BankOf(std::vector<std::vector<std::vector<int16_t>>> samples) { return {std::move(samples)}; }

std::vector<int16_t> MixOf(Mixer& mixer, size_t count) {
    // Filled with a value no test expects, so that a sample the mixer leaves unwritten shows,
    // silence included.
    std::vector<int16_t> out(count, 1234);
    mixer.Mix(out.data(), out.size());
    return out;
}

TEST(MixerTest, EffectsSoundTogetherAtTheirStepsAndEndOnTheirOwn) {
    const SoundBank bank = BankOf({{{1, 2, 3}}, {{10, 20}, {100, 200, 300, 400}}});
    Mixer mixer(bank);
    EXPECT_TRUE(mixer.Silent());
    EXPECT_EQ(MixOf(mixer, 2), (std::vector<int16_t>{0, 0}));

    mixer.Start({0, 0});
    EXPECT_EQ(MixOf(mixer, 2), (std::vector<int16_t>{1, 2}));
    mixer.Start({1, 1});
    mixer.Start({1, 7});  // beyond the last step: the last
    // Effect 0 has its third sample left and both starts of effect 1 play the four-sample step: 3
    // + 100 + 100 = 203, then 400 and 600.
    EXPECT_EQ(MixOf(mixer, 3), (std::vector<int16_t>{3 + 100 + 100, 200 + 200, 300 + 300}));
    EXPECT_FALSE(mixer.Silent());
    EXPECT_EQ(MixOf(mixer, 3), (std::vector<int16_t>{800, 0, 0}));
    EXPECT_TRUE(mixer.Silent());

    mixer.Start({2, 0});   // no such effect
    mixer.Start({-1, 0});
    EXPECT_TRUE(mixer.Silent());
    mixer.Start({1, 0});
    // A stop is silent at once, with no mix in between, whereas a hush needs a mix to fade in.
    mixer.Stop();
    EXPECT_TRUE(mixer.Silent());
    EXPECT_EQ(MixOf(mixer, 1), (std::vector<int16_t>{0}));
}

TEST(MixerTest, AHushFadesEveryEffectOutAndDropsWhatWaitedForAVoice) {
    // Four fades long, so that silence after one fade comes from the hush and not from the
    // effect's own end.
    const std::vector<int16_t> steady(4 * kFadeSamples, 1000);
    const SoundBank bank = BankOf({{steady}});
    Mixer mixer(bank);
    for (int i = 0; i < kMostVoices + 1; ++i) mixer.Start({0, 0});  // the last waits for a fade
    mixer.Hush();
    // One sample more than the fade, since a waiting effect that survived the hush would be heard
    // there.
    const std::vector<int16_t> faded = MixOf(mixer, kFadeSamples + 1);
    EXPECT_TRUE(mixer.Silent());
    EXPECT_EQ(faded.front(), kMostVoices * 1000);
    EXPECT_EQ(faded[kFadeSamples - 1], 0);
    EXPECT_EQ(faded.back(), 0) << "what waited for a voice started after the hush";
    for (size_t i = 1; i < faded.size(); ++i) EXPECT_LE(faded[i], faded[i - 1]) << "at " << i;
    EXPECT_NEAR(faded[kFadeSamples / 2], kMostVoices * 500, 30) << "halfway";
}

TEST(MixerTest, WithEveryVoiceTakenTheOneNearestItsEndFadesAndGivesWayAfterIt) {
    const SoundBank bank = BankOf({{std::vector<int16_t>(6, 1)}, {{100, 100, 100}}, {{7, 7}}});
    Mixer mixer(bank);
    for (int i = 0; i < kMostVoices - 1; ++i) mixer.Start({0, 0});
    mixer.Start({1, 0});
    // After this sample the effect of 100s has two samples left and the effects of 1s have five,
    // which decides who gives way.
    EXPECT_EQ(MixOf(mixer, 1), (std::vector<int16_t>{kMostVoices - 1 + 100}));
    // The short effect has the least left: it fades out, and the new one follows it, so that no
    // more than kMostVoices ever sound at once.
    mixer.Start({2, 0});
    EXPECT_EQ(MixOf(mixer, 4), (std::vector<int16_t>{kMostVoices - 1 + 100, kMostVoices - 1 + 100,
                                                      kMostVoices - 1 + 7, kMostVoices - 1 + 7}));
}

TEST(MixerTest, TheLoudestEffectsAllAtOnceNeverOverflow) {
    const std::vector<int16_t> loudest(4 * kFadeSamples, kVoicePeak);
    const std::vector<int16_t> loudestBelow(4 * kFadeSamples, -kVoicePeak);
    const SoundBank bank = BankOf({{loudest}, {loudestBelow}});
    for (const int64_t effect : {0, 1}) {
        Mixer mixer(bank);
        // Two starts more than there are voices, so that the mix also covers fades and the effects
        // that follow them.
        for (int i = 0; i < kMostVoices + 2; ++i) mixer.Start({effect, 0});
        const int sign = effect == 0 ? 1 : -1;
        const std::vector<int16_t> mix = MixOf(mixer, 4 * kFadeSamples);
        EXPECT_EQ(mix.front(), sign * kMostVoices * kVoicePeak);
        for (const int16_t sample : mix) ASSERT_LE(std::abs(sample), kMostVoices * kVoicePeak);
        // A sum past the range of 16 bits could come out with the other sign and still pass the
        // bound above.
        for (const int16_t sample : mix) ASSERT_GE(sign * sample, 0) << "wrapped round";
    }
    static_assert(int64_t{kMostVoices} * kVoicePeak <= 32767);
}

TEST(CueRingTest, CuesComeOutInOrderAroundTheRingAndAFullRingDropsTheNew) {
    CueRing ring;
    for (int64_t round = 0; round < 3; ++round) {
        int64_t put = 0;
        while (ring.Put({round, put})) ++put;
        EXPECT_EQ(put, 64);
        // The round is part of the cue, so one left over from an earlier round would not match.
        // The refused cue, numbered 64, must not appear either.
        for (int64_t i = 0; i < put; ++i) EXPECT_EQ(ring.Take(), (SoundCue{round, i}));
        EXPECT_EQ(ring.Take(), std::nullopt);
        // The count runs on over the rounds, 64, 128, 192, and the take from the empty ring does
        // not add to it.
        EXPECT_EQ(ring.Taken(), uint64_t(64 * (round + 1)));
    }
}

}  // namespace
