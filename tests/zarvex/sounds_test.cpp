#include "zarvex/sounds.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "engine/platform/sdl_version.h"
#include "engine/sound/mixer.h"
#include "engine/sound/synthesiser.h"
#include "tests/engine/offscreen_game.h"
#include "tests/key_events.h"
#include "tests/zarvex/zarvex_test.h"
#include "zarvex/key_codes.h"

namespace {

using SoundsTest = ZarvexTest;

// Upward zero crossings a second over the whole effect: its pitch, roughly.
double CrossingsPerSecond(const std::vector<int16_t>& samples) {
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) crossings += samples[i - 1] < 0 && samples[i] >= 0;
    return crossings * double(kSampleRate) / double(samples.size());
}

TEST_F(SoundsTest, EachEffectIsShortUnclippedComfortablyLoudAndCentred) {
    const std::vector<SoundEffect> effects = ZarvexSoundEffects();
    ASSERT_EQ(effects.size(), 5u);
    size_t longest = 0;
    for (size_t effect = 0; effect < effects.size(); ++effect) {
        for (int64_t step = 0; step < effects[effect].pitchSteps; ++step) {
            SCOPED_TRACE(testing::Message() << "effect " << effect << " at step " << step);
            const std::vector<int16_t> samples = Synthesise(effects[effect], step, kSampleRate);
            EXPECT_LT(samples.size(), size_t(kSampleRate) * 3 / 4) << "well under a second";
            int peak = 0;
            double sum = 0;
            for (const int16_t sample : samples) {
                peak = std::max(peak, std::abs(int{sample}));
                sum += sample;
            }
            // Neither at full scale nor a whisper: between about -16 and -9.5 dB of full scale.
            EXPECT_LE(peak, kVoicePeak);
            EXPECT_GE(peak, 32767 / 6);
            EXPECT_LT(std::abs(sum / double(samples.size())), 0.01 * peak) << "offset from zero";
            if (effect != kSoundDeath) longest = std::max(longest, samples.size());
        }
    }
    EXPECT_GT(Synthesise(effects[kSoundDeath], 0, kSampleRate).size(), longest) << "the death is the longest";
}

TEST_F(SoundsTest, TheScoresPitchClimbsWithTheScoreUpToAnOctave) {
    const std::vector<SoundEffect> effects = ZarvexSoundEffects();
    const SoundEffect& score = effects[kSoundScore];
    double before = 0;
    for (int64_t step = 0; step < kScorePitchSteps; ++step) {
        const double pitch = CrossingsPerSecond(Synthesise(score, step, kSampleRate));
        EXPECT_GT(pitch, before) << "step " << step;
        before = pitch;
    }
    EXPECT_NEAR(before / CrossingsPerSecond(Synthesise(score, 0, kSampleRate)), 2.0, 0.1);
}

// A world whose sounds go to cues of the test's own.
struct HeardWorld {
    SoundCues cues;
    std::shared_ptr<ZarvexWorld> world = NewZarvexWorld(&cues);
    std::vector<SoundCue> Heard() { return cues.TakeAll(); }
};

TEST_F(SoundsTest, StartingPausingUnpausingAndRestartingEachHaveTheirSound) {
    HeardWorld heard;
    ZarvexWorld& world = *heard.world;
    const struct {
        const char* name;
        std::function<void()> act;
        std::vector<SoundCue> sounds;
    } steps[] = {
        {"Escape before the start starts the run", [&] { world.KeyPressed(kKeyEscape); }, {{kSoundStart}}},
        {"Escape pauses", [&] { world.KeyPressed(kKeyEscape); }, {{kSoundPause}}},
        {"Return unpauses", [&] { world.KeyPressed(kKeyReturn); }, {{kSoundUnpause}}},
        {"Return while running does nothing", [&] { world.KeyPressed(kKeyReturn); }, {}},
        {"a key of the player's is silent", [&] { world.KeyPressed(kKeyW); }, {}},
        {"losing the focus pauses", [&] { world.FocusLost(); }, {{kSoundPause}}},
        {"losing it again while paused is silent", [&] { world.FocusLost(); }, {}},
        {"Escape unpauses", [&] { world.KeyPressed(kKeyEscape); }, {{kSoundUnpause}}},
        {"a death", [&] { world.Died(); }, {{kSoundDeath}}},
        {"Escape while dead is silent", [&] { world.KeyPressed(kKeyEscape); }, {}},
        {"losing the focus while dead is silent", [&] { world.FocusLost(); }, {}},
        {"Return restarts", [&] { world.KeyPressed(kKeyReturn); }, {{kSoundStart}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(heard.Heard(), step.sounds);
    }

    // The first Return starts a new world as well.
    HeardWorld fresh;
    fresh.world->KeyPressed(kKeyReturn);
    EXPECT_EQ(fresh.Heard(), (std::vector<SoundCue>{{kSoundStart}}));
}

// The largest step between neighbouring samples, counting the silence before and after: where
// sound is cut short, a click is a step larger than any the sound makes by itself.
int LargestStep(const std::vector<int16_t>& samples) {
    int largest = 0;
    int before = 0;
    for (const int16_t sample : samples) {
        largest = std::max(largest, std::abs(sample - before));
        before = sample;
    }
    return std::max(largest, std::abs(before));
}

// What the mixer plays, a callback's worth of samples at a time, with `between(callback)` called
// before each, until it falls silent after `callbacks` at least.
template <typename Between>
std::vector<int16_t> Played(Mixer& mixer, size_t callbacks, Between between) {
    constexpr size_t kCallbackSamples = 256;
    std::vector<int16_t> played;
    for (size_t callback = 0; callback < callbacks || !mixer.Silent(); ++callback) {
        between(callback);
        played.resize(played.size() + kCallbackSamples);
        mixer.Mix(played.data() + played.size() - kCallbackSamples, kCallbackSamples);
    }
    return played;
}

// A mute, and the quit, hush the mixer between two callbacks; a fourth effect takes the voice of
// one of three: each fades what it cuts, and steps no further than the effects do by themselves.
TEST_F(SoundsTest, AMuteAQuitOrAFourthEffectCutsWithoutAClick) {
    const SoundBank bank = MakeSoundBank(ZarvexSoundEffects());
    for (int64_t effect = 0; effect < int64_t(bank.Samples.size()); ++effect) {
        const std::vector<int16_t>& samples = bank.Samples[size_t(effect)][0];
        const int own = LargestStep(samples);
        const size_t callbacks = samples.size() / 256 + 1;
        for (size_t cut = 1; cut < callbacks; ++cut) {
            Mixer mixer(bank);
            const std::vector<int16_t> played = Played(mixer, callbacks, [&](size_t callback) {
                if (callback == 0) mixer.Start({effect, 0});
                if (callback == cut) mixer.Hush();
            });
            ASSERT_LE(LargestStep(played), own) << "effect " << effect << " hushed at callback " << cut;
        }
    }
    // Start, pause and unpause together, and a fourth (a pause again: the square wave of the score
    // steps further by itself than any cut) at any callback of their first 150 ms. The oracle is
    // the three's own mix, and the fourth's own step on top of it.
    const auto startTheThree = [](Mixer& mixer) {
        for (const int64_t effect : {kSoundStart, kSoundPause, kSoundUnpause}) mixer.Start({effect, 0});
    };
    Mixer three(bank);
    const int threeOwn = LargestStep(Played(three, 1, [&](size_t callback) {
        if (callback == 0) startTheThree(three);
    }));
    const int fourOwn = threeOwn + LargestStep(bank.Samples[kSoundPause][0]);
    for (size_t fourthAt = 1; fourthAt < 150 * kSampleRate / 1000 / 256; ++fourthAt) {
        Mixer mixer(bank);
        const std::vector<int16_t> played = Played(mixer, 1, [&](size_t callback) {
            if (callback == 0) startTheThree(mixer);
            if (callback == fourthAt) mixer.Start({kSoundPause, 0});
        });
        ASSERT_LE(LargestStep(played), fourOwn) << "a fourth effect at callback " << fourthAt;
    }
}

TEST_F(SoundsTest, AScoreAndADeathInOneTickAreBothHeardInTheirOrderTheScoreAtItsStep) {
    HeardWorld heard;
    ZarvexWorld& world = *heard.world;
    world.IsPaused = false;
    world.Player->Points = 4;
    world.Point->X = 520;
    world.Point->Y = 490;
    world.Player->X = 500;
    world.Player->Y = 500;  // moves to (506, 500), touching the point
    world.Chaser->X = 484;  // steps to 486, touching the player from the left
    world.Chaser->Y = 500;
    const ScriptedRandom draws({0, 1, 10, 10, 700, 100});
    Game game;
    game.World = heard.world;
    game.Tick();
    EXPECT_EQ(heard.Heard(), (std::vector<SoundCue>{{kSoundDeath}, {kSoundScore, 4}}));
}

// The real frame and rules in this process, with an offscreen window, playing on SDL's disk
// driver, which writes the samples it is given to a file as they would be played.
class DiskSoundTest : public OffscreenGameTest {
protected:
    DiskSoundTest() : OffscreenGameTest(1280, 720) {}

    void SetUp() override {
        // SDL 3's disk driver writes in a format of its own choosing, not the samples it is given.
        if (RunsOnSdl3()) GTEST_SKIP() << "SDL 3 under sdl2-compat: the disk driver converts what it writes";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", written.c_str(), 1);
        game.SoundEffects = effects;
        game.World = zarvex;
        OffscreenGameTest::SetUp();
    }
    void TearDown() override {
        if (IsSkipped()) return;
        OffscreenGameTest::TearDown();
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        std::filesystem::remove(written);
    }

    size_t SamplesWritten() const {
        std::error_code missing;
        const auto bytes = std::filesystem::file_size(writtenTo, missing);
        return missing ? 0 : size_t(bytes) / sizeof(int16_t);
    }
    // Renders as the render loop does, and so hands what the world asked for to the device,
    // until the file holds `effect` whole at or after `from`; gives where it starts there, or
    // nothing within `wait`.
    std::optional<size_t> RenderAndHear(ZarvexSound effect, size_t from,
                                        std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        for (const auto deadline = std::chrono::steady_clock::now() + wait;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
            game.Render();
            if (const std::optional<size_t> at = Find(Written(), effect, from)) return at;
        }
        return std::nullopt;
    }
    // Renders for `duration`, a pass every 10 ms.
    void RenderFor(std::chrono::milliseconds duration) {
        for (const auto end = std::chrono::steady_clock::now() + duration; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
            game.Render();
        }
    }
    // SDL's number for the sound device open now; 0 where none is.
    static SDL_AudioDeviceID OpenDevice() {
        for (SDL_AudioDeviceID id = 1; id < 64; ++id) {
            if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_STOPPED) return id;
        }
        return 0;
    }
    // Renders until the device is open, 10 s at most. It opens on the sound thread, and a cue
    // asked for before then waits for it 100 ms at most: under emulation on a busy machine, the
    // start's ran out.
    void WaitForTheDevice() {
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10); OpenDevice() == 0;) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device did not open";
            RenderFor(std::chrono::milliseconds(10));
        }
    }
    // Escape, pausing and unpausing, until its effect is heard, for 10 s at most: the cue that
    // opens the device again is dropped where the open takes longer than a cue stays due.
    bool EscapeUntilHeard() {
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
             std::chrono::steady_clock::now() < deadline;) {
            const ZarvexSound cue = zarvex->IsPaused ? kSoundUnpause : kSoundPause;
            game.HandleEvent(Press(SDLK_ESCAPE));
            game.HandleEvent(Release(SDLK_ESCAPE));
            if (RenderAndHear(cue, 0, std::chrono::milliseconds(300))) return true;
        }
        return false;
    }
    size_t LengthOf(ZarvexSound effect) const { return Synthesise(effects[effect], 0, kSampleRate).size(); }
    std::vector<int16_t> Written() const {
        std::ifstream file(writtenTo, std::ios::binary);
        std::vector<int16_t> samples(SamplesWritten());
        file.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(int16_t)));
        return samples;
    }
    // Where `effect` starts in `samples` at or after `from`, sample for sample; or nothing.
    std::optional<size_t> Find(const std::vector<int16_t>& samples, ZarvexSound effect, size_t from) const {
        if (from >= samples.size()) return std::nullopt;
        const std::vector<int16_t> wanted = Synthesise(effects[effect], 0, kSampleRate);
        const auto at = std::search(samples.begin() + long(from), samples.end(), wanted.begin(), wanted.end());
        if (at == samples.end()) return std::nullopt;
        return size_t(at - samples.begin());
    }

    // The first point in the player's way, as in the game's simulation case; the score's draws,
    // and the restart's.
    const ScriptedRandom draws{{300, 0, 1, 1, 0, 600, 1000, 600, 800, 500}};
    const std::vector<SoundEffect> effects = ZarvexSoundEffects();
    std::shared_ptr<ZarvexWorld> zarvex = NewZarvexWorld(&game.Sounds);
    const std::string written = (std::filesystem::temp_directory_path() /
                                 ("zarvex-disk-" + std::to_string(getpid()) + ".raw")).string();
    std::string writtenTo = written;  // by the device open now
};

TEST_F(DiskSoundTest, TheStartAScoreAndADeathAreWrittenWholeAndInTheirOrder) {
    // Each effect is looked for after the whole of the one before: found, it came in its order
    // and nothing overlapped it.
    WaitForTheDevice();
    ASSERT_FALSE(HasFatalFailure());
    game.HandleEvent(Press(SDLK_RETURN));
    game.HandleEvent(Release(SDLK_RETURN));
    const std::optional<size_t> start = RenderAndHear(kSoundStart, 0);
    ASSERT_TRUE(start) << SamplesWritten() << " samples written";
    while (zarvex->Player->Points == 0) game.Tick();
    const std::optional<size_t> score = RenderAndHear(kSoundScore, *start + LengthOf(kSoundStart));
    ASSERT_TRUE(score) << SamplesWritten() << " samples written";
    while (!zarvex->IsDied) game.Tick();
    const std::optional<size_t> death = RenderAndHear(kSoundDeath, *score + LengthOf(kSoundScore));
    ASSERT_TRUE(death) << SamplesWritten() << " samples written";
}

// The device opens only once the first frame is drawn. A cue asked for before then is played
// once it is open if it is still due, and dropped if it has waited longer: never heard late.
class FirstFrameDiskSoundTest : public DiskSoundTest {
protected:
    FirstFrameDiskSoundTest() { holdsBackWhatFollowsTheFirstFrame = true; }

    // Asks for the start's effect, hands it to the device, which is not open yet, and lets the
    // device open `later`.
    void StartTheRunAndOpenTheDevice(std::chrono::milliseconds later) {
        startAskedAt = std::chrono::steady_clock::now();
        game.HandleEvent(Press(SDLK_RETURN));
        game.HandleEvent(Release(SDLK_RETURN));
        game.Render();
        RenderFor(later);
        ASSERT_EQ(OpenDevice(), 0u) << "the device opened before the first frame's end";
        game.StartAfterTheFirstFrame();
    }

    std::chrono::steady_clock::time_point startAskedAt;
};

TEST_F(FirstFrameDiskSoundTest, ACueAskedForBeforeTheDeviceOpensIsPlayedOnceItOpensWhileStillDue) {
    StartTheRunAndOpenTheDevice(std::chrono::milliseconds(0));
    ASSERT_FALSE(HasFatalFailure());
    // A cue stays due for 100 ms from its ask, and the first frame and the controllers' start
    // come before the device opens: here within 10 ms, under ThreadSanitizer within 70, but
    // under emulation some 150, so that there the case cannot tell.
    while (OpenDevice() == 0 && std::chrono::steady_clock::now() - startAskedAt < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto opening = std::chrono::steady_clock::now() - startAskedAt;
    if (opening > std::chrono::milliseconds(60)) {
        GTEST_SKIP() << "the device was open " << std::chrono::duration_cast<std::chrono::milliseconds>(opening).count()
                     << " ms after the start was asked for: the start may no longer have been due";
    }
    ASSERT_TRUE(RenderAndHear(kSoundStart, 0)) << SamplesWritten() << " samples written";
}

TEST_F(FirstFrameDiskSoundTest, ACueThatWaitedPastItsTimeForTheDeviceIsDroppedNotPlayedLate) {
    StartTheRunAndOpenTheDevice(std::chrono::milliseconds(300));
    ASSERT_FALSE(HasFatalFailure());
    WaitForTheDevice();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(RenderAndHear(kSoundStart, 0, std::chrono::milliseconds(500))) << "the start was heard late";
    // The device plays what comes after.
    game.HandleEvent(Press(SDLK_ESCAPE));
    game.HandleEvent(Release(SDLK_ESCAPE));
    EXPECT_TRUE(RenderAndHear(kSoundPause, 0)) << SamplesWritten() << " samples written";
}

// The device closes at rest and opens again for the next cue. Where that open fails (the disk
// driver's file in a folder that is not there), a later cue tries again, and is heard once the
// folder is there; so is one after the device went away.
TEST_F(DiskSoundTest, AReopenThatFailedAndADeviceThatWentAwayAreTriedAgainAtALaterCue) {
    WaitForTheDevice();
    ASSERT_FALSE(HasFatalFailure());
    game.HandleEvent(Press(SDLK_RETURN));
    game.HandleEvent(Release(SDLK_RETURN));
    ASSERT_TRUE(RenderAndHear(kSoundStart, 0)) << SamplesWritten() << " samples written";
    game.HandleEvent(Press(SDLK_ESCAPE));
    game.HandleEvent(Release(SDLK_ESCAPE));
    ASSERT_TRUE(RenderAndHear(kSoundPause, 0)) << SamplesWritten() << " samples written";
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10); OpenDevice() != 0;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the device did not close at rest";
        RenderFor(std::chrono::milliseconds(10));
    }

    const std::filesystem::path notYet = written + " folder";
    writtenTo = (notYet / "sound.raw").string();
    setenv("SDL_DISKAUDIOFILE", writtenTo.c_str(), 1);  // the sound thread waits: nothing reads it now
    game.HandleEvent(Press(SDLK_ESCAPE));  // unpaused, and not heard: the open fails
    game.HandleEvent(Release(SDLK_ESCAPE));
    RenderFor(std::chrono::milliseconds(500));
    ASSERT_EQ(OpenDevice(), 0u) << "the disk driver opened a file in a folder that is not there";
    std::filesystem::create_directory(notYet);
    // The next try comes with the first cue a second or more after the failure was seen, which
    // a loaded machine may take a while to see.
    ASSERT_TRUE(EscapeUntilHeard()) << "the device did not open again after a failed open";

    SDL_Event removed{};
    removed.type = SDL_AUDIODEVICEREMOVED;
    removed.adevice.which = OpenDevice();
    ASSERT_NE(removed.adevice.which, 0u);
    game.HandleEvent(removed);
    RenderFor(std::chrono::milliseconds(100));
    std::filesystem::remove(writtenTo);
    EXPECT_TRUE(EscapeUntilHeard()) << "the device did not open again after it went away";
    std::filesystem::remove_all(notYet);
}

}  // namespace
