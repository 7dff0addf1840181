#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/game_window.h"
#include "tests/e2e/sound_server.h"

namespace {

// Under ThreadSanitizer the game runs several times slower, too slow to be steered onto the disc
// by what it shows, and its sound comes late and broken up: there the cases play through and
// check that the game stays clean, but not what the recording holds.
#if defined(__SANITIZE_THREAD__)
constexpr bool kInTime = false;
#else
constexpr bool kInTime = true;
#endif

// What each effect sounds like in a recording: how long its burst lasts, and a pitch that holds
// much of its energy.
enum class Heard { Start, Score, Death, Pause, Unpause };

const char* NameOf(Heard heard) {
    switch (heard) {
        case Heard::Start: return "start";
        case Heard::Score: return "score";
        case Heard::Death: return "death";
        case Heard::Pause: return "pause";
        case Heard::Unpause: return "unpause";
    }
    return "?";
}

double ArpeggioShare(const std::vector<int16_t>& samples, const Burst& burst) {
    double share = 0;
    for (const double note : {523.3, 659.3, 784.0, 1046.5}) share += burst.ShareAt(samples, note);
    return share;
}

// Whether `burst` is the effect `expected` (a score at `scoreStep`), with what it is if not.
testing::AssertionResult IsEffect(const std::vector<int16_t>& samples, const Burst& burst, Heard expected,
                                  int scoreStep = 0) {
    const double millis = burst.Millis();
    const double step = std::pow(2.0, scoreStep / 12.0);
    bool matches = false;
    switch (expected) {
        case Heard::Start:  // the arpeggio's notes
            matches = millis > 200 && millis < 400 && ArpeggioShare(samples, burst) > 0.4;
            break;
        case Heard::Score:  // the ring above the blip
            matches = millis > 60 && millis < 180 && burst.ShareAt(samples, 1320 * step) > 0.2;
            break;
        case Heard::Death:
            matches = millis > 450 && millis < 900;
            break;
        case Heard::Pause:  // the lower note comes second
        case Heard::Unpause: {
            const Burst first{burst.start, burst.length / 2};
            const Burst second{burst.start + burst.length / 2, burst.length / 2};
            const bool falls = first.ShareAt(samples, 660) > second.ShareAt(samples, 660);
            matches = millis > 100 && millis < 220 && falls == (expected == Heard::Pause);
            break;
        }
    }
    if (matches) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the burst at " << burst.start * 1000 / kRecordingRate << " ms, " << millis
                                       << " ms long, is no " << NameOf(expected) << " (share at the arpeggio's notes "
                                       << ArpeggioShare(samples, burst) << ", at 1320 Hz times the step "
                                       << burst.ShareAt(samples, 1320 * step) << ")";
}

class SoundTest : public GameWindowTest, public testing::WithParamInterface<SoundServer::Kind> {
protected:
    void SetUp() override {
        if (!SoundServer::Installed(GetParam())) GTEST_SKIP() << "the sound server is not installed";
        sound.emplace(GetParam());
    }

    // Launches the game on the sound server, the recording running from before it starts.
    void LaunchWithSound(const std::vector<std::string>& arguments = {}, Environment changes = {}) {
        recording.emplace(*sound);
        for (auto& [name, value] : sound->ForTheGame()) changes.emplace(name, value);
        Launch(changes, arguments);
    }

    // The recording's bursts once the last of them has ended a while ago.
    std::vector<Burst> SettledBursts(std::vector<int16_t>& samples) {
        for (const Deadline deadline = Deadline::In(5s);;) {
            SleepFor(300ms);
            samples = recording->Samples();
            const std::vector<Burst> bursts = BurstsOf(samples);
            const bool settled = bursts.empty() || bursts.back().start + bursts.back().length + kRecordingRate / 4 < samples.size();
            if (settled || deadline.Passed()) return bursts;
        }
    }

    void ExpectHeard(const std::vector<Heard>& expected, const std::vector<int>& scoreSteps = {}) {
        if (!kInTime) return;
        std::vector<int16_t> samples;
        const std::vector<Burst> bursts = SettledBursts(samples);
        int peak = 0;
        for (const int16_t sample : samples) peak = std::max(peak, std::abs(int{sample}));
        ASSERT_EQ(bursts.size(), expected.size())
            << samples.size() * 1000 / kRecordingRate << " ms recorded, peak " << peak << "; stderr: " << game->Errors();
        size_t scores = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const int step = expected[i] == Heard::Score && scores < scoreSteps.size() ? scoreSteps[scores++] : 0;
            EXPECT_TRUE(IsEffect(samples, bursts[i], expected[i], step)) << "effect " << i;
        }
    }

    // Steers the player onto the disc by what the window shows, until the game prints a score;
    // a run that the chaser ends first is restarted.
    bool ScoreAPoint() {
        std::string held;
        size_t restarts = 0;
        for (const Deadline deadline = Deadline::In(30s); !deadline.Passed(); SleepFor(10ms)) {
            if (game->Output().find("Score: ") != std::string::npos) break;
            if (DeathsIn(game->Output()) > restarts) {
                x.Tap("Return");
                ++restarts;
            }
            SteerTowardTheDisc(x, x.Capture(window), held);
        }
        if (!held.empty()) x.Release(held);
        return game->Output().find("Score: ") != std::string::npos;
    }

    static size_t DeathsIn(const std::string& output) { return CountIn(output, "### Died."); }

    std::optional<SoundServer> sound;
    std::optional<SoundServer::Recording> recording;
};

TEST_P(SoundTest, AStartAScoreAndADeathAreHeardInTheirOrderFromAStreamNamedZarvex) {
    LaunchWithSound();
    x.Tap("Return");
    // The device opens for the start's effect.
    std::vector<std::string> streams;
    for (const Deadline deadline = Deadline::In(5s); streams.empty() && !deadline.Passed(); SleepFor(20ms)) {
        streams = sound->StreamApplications();
    }
    EXPECT_EQ(streams, std::vector<std::string>{"Zarvex"});
    EXPECT_TRUE(game->Errors().empty()) << game->Errors();
    const bool scored = ScoreAPoint();
    if (!kInTime && !scored) {
        CloseAndExpectQuit();
        return;
    }
    ASSERT_TRUE(scored) << game->Output();
    // Left alone, the chaser ends the run.
    const size_t caughtBefore = DeathsIn(game->Output());
    for (const Deadline deadline = Deadline::In(20s); DeathsIn(game->Output()) == caughtBefore; SleepFor(20ms)) {
        ASSERT_FALSE(deadline.Passed()) << game->Output();
    }
    // Each run the chaser ended before the score brings its death and a restart.
    std::vector<Heard> expected{Heard::Start};
    for (size_t run = 0; run < caughtBefore; ++run) expected.insert(expected.end(), {Heard::Death, Heard::Start});
    expected.insert(expected.end(), {Heard::Score, Heard::Death});
    ExpectHeard(expected, {0});
    CloseAndExpectQuit();
}

TEST_P(SoundTest, MMutesAndUnmutesAndTheMuteIsKeptForTheNextStart) {
    // A state folder that outlives the first game, for the second.
    const TemporaryFolder state;
    LaunchWithSound({}, {{"XDG_STATE_HOME", state.Path()}});
    x.Tap("Return");                // heard
    SleepFor(500ms);
    x.Tap("m");
    x.Tap("Escape");                // muted
    SleepFor(300ms);
    x.Tap("m");
    x.Tap("Escape");                // heard
    SleepFor(300ms);
    x.Tap("m");
    x.Tap("Escape");                // muted, and kept so
    ExpectHeard({Heard::Start, Heard::Unpause});
    CloseAndExpectQuit();

    LaunchWithSound({}, {{"XDG_STATE_HOME", state.Path()}});
    x.Tap("Return");                // muted
    SleepFor(300ms);
    x.Tap("m");
    x.Tap("Escape");                // heard
    ExpectHeard({Heard::Pause});
    CloseAndExpectQuit();
}

TEST_P(SoundTest, StartedWithMuteItIsSilentUntilM) {
    LaunchWithSound({"--mute"});
    x.Tap("Return");
    SleepFor(500ms);
    x.Tap("Escape");
    SleepFor(300ms);
    x.Tap("m");
    x.Tap("Escape");
    ExpectHeard({Heard::Unpause});
    CloseAndExpectQuit();
}

TEST_P(SoundTest, TheSoundServerKilledDuringPlayLeavesTheGamePlayingOnSilently) {
    LaunchWithSound();
    x.Tap("Return");
    SleepFor(300ms);
    sound->Kill();
    // It plays on: a pause holds the player, and the game still draws it moving down after Return.
    x.Tap("Escape");
    SleepFor(300ms);
    const Bounds paused = BoundsOf(x.Capture(window), kBlue);
    const std::string away = paused.top < 300 ? "s" : "w";  // towards the room there is
    x.Press(away);
    x.Tap("Return");
    const auto movedAway = [&](const Image& shown) { return std::abs(BoundsOf(shown, kBlue).top - paused.top) > 30; };
    const Image moved = x.CaptureUntil(window, movedAway, Deadline::In(5s));
    x.Release(away);
    EXPECT_TRUE(movedAway(moved)) << "stderr: " << game->Errors();
    x.Tap("Escape");
    CloseAndExpectQuit();
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundTest, testing::Values(SoundServer::Kind::PipeWire, SoundServer::Kind::PulseAudio),
                         testing::PrintToStringParamName());

// No sound at all: the game plays silently and says so once.
class SilentTest : public GameWindowTest {
protected:
    void PlayAndExpectOneLine(Environment changes) {
        // Nothing that a sound library could find: no server to reach or start, and no ALSA device.
        changes.emplace("XDG_RUNTIME_DIR", empty.Path());
        changes.emplace("PULSE_SERVER", "unix:" + empty.Path() + "/none");
        changes.emplace("PULSE_CLIENTCONFIG", WriteFile("client.conf", "autospawn = no\n"));
        changes.emplace("ALSA_CONFIG_PATH", WriteFile("alsa.conf", ""));
        Launch(changes);
        x.Tap("Return");
        const Image moved = x.CaptureUntil(
            window, [](const Image& shown) { return BoundsOf(shown, kBlue).left > 30; }, Deadline::In(5s));
        EXPECT_GT(BoundsOf(moved, kBlue).left, 30);
        x.Tap("Escape");
        CloseAndExpectQuit();
        // The game's own lines; a sound library may add its own, as ALSA's does.
        std::istringstream errors(game->Errors());
        std::vector<std::string> said;
        for (std::string line; std::getline(errors, line);) {
            if (line.starts_with("zarvex: ")) said.push_back(line);
        }
        ASSERT_EQ(said.size(), 1u) << game->Errors();
        EXPECT_TRUE(said[0].starts_with("zarvex: no sound: ")) << said[0];
    }

    std::string WriteFile(const std::string& name, const std::string& text) {
        const std::string path = empty.Path() + "/" + name;
        std::ofstream(path) << text;
        return path;
    }

    TemporaryFolder empty;
};

TEST_F(SilentTest, WithNoSoundServerAndNoDeviceTheGamePlaysSilentlyAndSaysSoOnce) {
    PlayAndExpectOneLine({{"SDL_AUDIODRIVER", std::nullopt}});
}

TEST_F(SilentTest, WithASoundDriverThatSdlLacksTheGamePlaysSilentlyAndSaysSoOnce) {
    PlayAndExpectOneLine({{"SDL_AUDIODRIVER", "nonesuch"}});
}

}  // namespace
