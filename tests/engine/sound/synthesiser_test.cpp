#include "engine/sound/synthesiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/sound/sound_output.h"

namespace {

int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (const int16_t sample : samples) peak = std::max(peak, std::abs(int{sample}));
    return peak;
}

TEST(SynthesiserTest, ASmallCaseGivesItsExactSamples) {
    // A square of 12 kHz at 48 kHz, 1 ms: four samples a cycle, +, +, -, -, under the envelope,
    // which rises over its first quarter (12 samples) and falls to nothing by its end.
    const SoundEffect square{{{Wave::Square, 12000, 12000, 0, 1, 1.0}}};
    const std::vector<int16_t> samples = Synthesise(square, 0, kSampleRate);
    ASSERT_EQ(samples.size(), 48u);
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], std::lround(kVoicePeak / 12.0));
    EXPECT_EQ(samples[2], -std::lround(2 * kVoicePeak / 12.0));
    EXPECT_EQ(samples[3], -std::lround(3 * kVoicePeak / 12.0));
    EXPECT_EQ(samples[4], std::lround(4 * kVoicePeak / 12.0));
    EXPECT_EQ(samples[12], kVoicePeak);
    EXPECT_EQ(samples[13], std::lround(kVoicePeak * std::pow(1 - 1.0 / 36, 2)));
    EXPECT_LT(std::abs(samples[47]), kVoicePeak / 1000 + 1);
}

TEST(SynthesiserTest, TonesStartWhereTheySayAndOverlappingOnesAreScaledDownNotClipped) {
    const SoundEffect late{{{Wave::Sine, 440, 440, 50, 20, 1.0}}};
    const std::vector<int16_t> samples = Synthesise(late, 0, kSampleRate);
    ASSERT_EQ(samples.size(), 70u * 48);
    EXPECT_EQ(Peak({samples.begin(), samples.begin() + 50 * 48}), 0);
    EXPECT_GT(Peak(samples), kVoicePeak / 2);

    // Three full tones at once would add up to three times the loudest: the whole effect is
    // scaled down instead, and keeps its shape.
    const SoundEffect chord{{{Wave::Square, 300, 300, 0, 100, 1.0},
                             {Wave::Square, 300, 300, 0, 100, 1.0},
                             {Wave::Square, 300, 300, 0, 100, 1.0}}};
    const std::vector<int16_t> loud = Synthesise(chord, 0, kSampleRate);
    EXPECT_EQ(Peak(loud), kVoicePeak);
    const SoundEffect single{{{Wave::Square, 300, 300, 0, 100, 1.0}}};
    const std::vector<int16_t> alone = Synthesise(single, 0, kSampleRate);
    ASSERT_EQ(loud.size(), alone.size());
    for (size_t i = 0; i < loud.size(); ++i) ASSERT_NEAR(loud[i], alone[i], 1) << "sample " << i;
}

// How many times a second the samples cross zero upwards, over their loud middle.
double PitchOf(const std::vector<int16_t>& samples) {
    const size_t from = samples.size() / 4;
    const size_t to = samples.size() * 3 / 4;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings * double(kSampleRate) / double(to - from);
}

TEST(SynthesiserTest, PitchStepsAndGlidesMoveThePitch) {
    const SoundEffect climbing{{{Wave::Sine, 440, 440, 0, 200, 1.0}}, 13, std::pow(2.0, 1.0 / 12)};
    EXPECT_NEAR(PitchOf(Synthesise(climbing, 0, kSampleRate)), 440, 10);
    EXPECT_NEAR(PitchOf(Synthesise(climbing, 12, kSampleRate)), 880, 10);

    const SoundEffect falling{{{Wave::Square, 800, 200, 0, 400, 1.0}}};
    const std::vector<int16_t> fall = Synthesise(falling, 0, kSampleRate);
    const std::vector<int16_t> first(fall.begin(), fall.begin() + long(fall.size() / 4));
    const std::vector<int16_t> last(fall.end() - long(fall.size() / 4), fall.end());
    EXPECT_GT(PitchOf(first), 1.8 * PitchOf(last));
}

TEST(SynthesiserTest, NoiseIsTheSameAtEveryStartAndCentredOnNothing) {
    const SoundEffect hiss{{{Wave::Noise, 4000, 4000, 0, 300, 1.0}}};
    const std::vector<int16_t> samples = Synthesise(hiss, 0, kSampleRate);
    EXPECT_EQ(samples, Synthesise(hiss, 0, kSampleRate));
    double sum = 0;
    for (const int16_t sample : samples) sum += sample;
    EXPECT_LT(std::abs(sum / double(samples.size())), 0.02 * kVoicePeak);
    EXPECT_GT(PitchOf(samples), 500);
}

// Whatever a game describes is either made, every sample a number within the peak, or refused
// with the reason; none writes outside the effect or divides by nothing.
TEST(SynthesiserTest, EveryEffectIsMadeOrRefusedWithItsReason) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        SoundEffect effect;
        const char* refused;  // a part of the reason; nothing: made
        size_t samples = 0;   // made: how many
        int leastPeak = 0;    // made: at least this loud somewhere
    };
    const Case cases[] = {
        {"a glide down to 0 Hz", {{{Wave::Sine, 440, 0, 0, 100, 1.0}}}, nullptr, 4800, kVoicePeak / 2},
        {"a glide up from 0 Hz", {{{Wave::Triangle, 0, 880, 0, 100, 1.0}}}, nullptr, 4800, kVoicePeak / 2},
        {"0 Hz throughout", {{{Wave::Sine, 0, 0, 0, 100, 1.0}}}, nullptr, 4800},
        {"a tone of no length, 30 ms in", {{{Wave::Sine, 440, 440, 30, 0, 1.0}}}, nullptr, 1440},
        {"no tones", {{}}, nullptr, 0},
        {"a tone that starts before the effect", {{{Wave::Sine, 440, 440, -10, 100, 1.0}}}, "starts before"},
        {"a negative length", {{{Wave::Sine, 440, 440, 0, -5, 1.0}}}, "less than nothing"},
        {"a tone that ends past a minute", {{{Wave::Sine, 440, 440, INT64_MAX - 10, 100, 1.0}}}, "s into the effect"},
        {"a negative pitch", {{{Wave::Square, -440, 440, 0, 100, 1.0}}}, "pitch"},
        {"an endless pitch", {{{Wave::Square, 440, inf, 0, 100, 1.0}}}, "pitch"},
        {"a pitch that steps past any number", {{{Wave::Sine, 440, 440, 0, 100, 1.0}}, 100, 1e300}, "pitch"},
        {"a level that is no number", {{{Wave::Sine, 440, 440, 0, 100, nan}}}, "level"},
        {"a step ratio of 0", {{{Wave::Sine, 440, 440, 0, 100, 1.0}}, 3, 0}, "step ratio"},
        {"too many pitch steps", {{{Wave::Sine, 440, 440, 0, 100, 1.0}}, 1'000'000, 1.0}, "pitch steps"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::string why = WhyUnplayable(test.effect);
        if (test.refused != nullptr) {
            EXPECT_NE(why.find(test.refused), std::string::npos) << why;
            EXPECT_TRUE(Synthesise(test.effect, 0, kSampleRate).empty());
            continue;
        }
        EXPECT_EQ(why, "");
        const std::vector<int16_t> samples = Synthesise(test.effect, 0, kSampleRate);
        EXPECT_LE(Peak(samples), kVoicePeak);
        EXPECT_GE(Peak(samples), test.leastPeak);
        EXPECT_EQ(samples.size(), test.samples);
    }
}

// The game's own mistake ends its first start, naming the effect: nothing a player could do.
TEST(SynthesiserDeathTest, AnEffectThatCannotBeMadeEndsTheStartWithItsNameAndWhy) {
    SoundEffect late{{{Wave::Sine, 440, 440, -10, 100, 1.0}}};
    late.name = "late";
    EXPECT_EXIT(SoundOutput().Open({late}, "Test"), testing::ExitedWithCode(2),
                "the sound effect \"late\" cannot be made: tone 1 starts before the effect");
}

}  // namespace
