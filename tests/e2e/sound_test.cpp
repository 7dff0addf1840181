#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/platform/sdl_version.h"
#include "tests/e2e/game_window.h"
#include "tests/e2e/sound_server.h"

namespace {

// Under ThreadSanitizer the game runs several times slower, too slow to be steered onto the disc
// by what it shows, and its sound comes late and broken up: there the cases play through and
// check that the game stays clean, but not what the recording holds.
#if defined(ZARVEX_BUILT_WITH_THREAD_SANITIZER)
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
    // How long it sounds: a busy machine that stalls the game's stream now and then leaves short
    // silences in an effect, which PulseAudio on Debian testing stretched a death by 240 ms with;
    // PulseAudio on Debian 13 recorded 410 ms of sound from a start of 300 ms.
    const double millis = burst.SoundingMillis();
    const double step = std::pow(2.0, scoreStep / 12.0);
    bool matches = false;
    switch (expected) {
        case Heard::Start:  // the arpeggio's notes
            matches = millis > 200 && millis < 450 && ArpeggioShare(samples, burst) > 0.4;
            break;
        case Heard::Score: {  // the ring above the blip, at its step and not two semitones off
            const double ring = burst.ShareAt(samples, 1320 * step);
            const double tone = std::pow(2.0, 2.0 / 12);
            const double off =
                std::max(burst.ShareAt(samples, 1320 * step * tone), burst.ShareAt(samples, 1320 * step / tone));
            matches = millis > 60 && millis < 180 && ring > 0.1 && ring > 3 * off;
            break;
        }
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
    return testing::AssertionFailure() << "the burst at " << burst.start * 1000 / kRecordingRate << " ms, "
                                       << burst.Millis() << " ms long and sounding for " << millis << " ms, is no "
                                       << NameOf(expected) << " (share at the arpeggio's notes "
                                       << ArpeggioShare(samples, burst) << ", at 1320 Hz times the step "
                                       << burst.ShareAt(samples, 1320 * step) << ")";
}

class SoundTest : public GameWindowTest, public testing::WithParamInterface<SoundServer::Kind> {
protected:
    void SetUp() override {
        if (!SoundServer::Installed(GetParam())) GTEST_SKIP() << "the sound server is not installed";
        sound.emplace(GetParam());
    }

    // Launches the game on the sound server, the recording running from before it starts, and
    // waits until its device is open.
    void LaunchWithSound(const std::vector<std::string>& arguments = {}, Environment changes = {}) {
        recording.emplace(*sound);
        for (auto& [name, value] : sound->ForTheGame()) changes.emplace(name, value);
        Launch(changes, arguments);
        WaitForTheDevice();
    }

    // The game opens its device once its first frame shows, and a cue asked for before it is open
    // is dropped within a few frames: under emulation the device took 350 ms, and a start taken at
    // once was never heard. Its stream on the server shows it open.
    void WaitForTheDevice() {
        for (const Deadline deadline = Deadline::In(10s); sound->StreamApplications().empty(); SleepFor(20ms)) {
            ASSERT_FALSE(deadline.Passed()) << "the sound device did not open; stderr: " << game->Errors();
        }
    }

    // Starts the run and waits until the player moves. SDL 2.0.18 reads which keys are down
    // when it takes in the focus, and gives a key held then as pressed before the keys queued
    // ahead of it; once the run goes on, the game takes each key in its order.
    void StartTheRun() {
        Tap("Return");
        const auto moving = [](const Image& shown) { return BoundsOf(shown, kBlue).left > 0; };
        ASSERT_TRUE(moving(x.CaptureUntil(window, moving, Deadline::In(5s)))) << "the run never started";
    }

    // Notes how far the recording has got when something happens that may be heard: what it
    // holds settles only after that.
    void Mark() { markedAt = recording->Samples().size(); }
    // Taps `key` in the game's window, and marks it.
    void Tap(const std::string& key) {
        x.Tap(key);
        Mark();
    }

    // The recording's bursts once it holds at least `count`, covers 300 ms after the last mark,
    // and the last burst has ended 250 ms ago; or at the deadline, whatever it holds. Under
    // ThreadSanitizer, whatever it holds now.
    std::vector<Burst> HeardSettled(std::vector<int16_t>& samples, size_t count) {
        for (const Deadline deadline = Deadline::In(5s);; SleepFor(20ms)) {
            samples = recording->Samples();
            const std::vector<Burst> bursts = BurstsOf(samples);
            const size_t quietFrom = bursts.empty() ? 0 : bursts.back().start + bursts.back().length;
            const bool settled = bursts.size() >= count && samples.size() >= markedAt + kRecordingRate * 3 / 10 &&
                                 samples.size() >= quietFrom + kRecordingRate / 4;
            if (settled || !kInTime || deadline.Passed()) return bursts;
        }
    }
    // How many bursts the recording holds once it has settled, with `count` or more of them.
    size_t WaitUntilHeard(size_t count) {
        std::vector<int16_t> samples;
        return HeardSettled(samples, count).size();
    }

    void ExpectHeard(const std::vector<Heard>& expected, const std::vector<int>& scoreSteps = {}) {
        if (!kInTime) return;
        std::vector<int16_t> samples;
        const std::vector<Burst> bursts = HeardSettled(samples, expected.size());
        int peak = 0;
        for (const int16_t sample : samples) peak = std::max(peak, std::abs(int{sample}));
        std::ostringstream heard;
        for (const Burst& burst : bursts) {
            heard << " " << burst.start * 1000 / kRecordingRate << "+" << burst.Millis() << " ms ("
                  << burst.SoundingMillis() << " sounding)";
        }
        SCOPED_TRACE("bursts:" + heard.str() + "; output: " + game->Output() + "; stderr: " + game->Errors());
        ASSERT_EQ(bursts.size(), expected.size()) << samples.size() * 1000 / kRecordingRate << " ms recorded, peak " << peak;
        size_t scores = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const int step = expected[i] == Heard::Score && scores < scoreSteps.size() ? scoreSteps[scores++] : 0;
            EXPECT_TRUE(IsEffect(samples, bursts[i], expected[i], step)) << "effect " << i;
        }
    }

    // Steers the player onto the disc by what the window shows, until the game prints a score. A
    // run that the chaser ends first is restarted once its death has been heard, and `expected`
    // gains the death and the start.
    bool ScoreAPoint(std::vector<Heard>& expected) {
        std::string held;
        const size_t scoresBefore = ScoresIn(game->Output());
        size_t deaths = DeathsIn(game->Output());
        for (const Deadline deadline = Deadline::In(30s); !deadline.Passed(); SleepFor(10ms)) {
            if (ScoresIn(game->Output()) > scoresBefore) break;
            if (DeathsIn(game->Output()) > deaths) {
                ++deaths;
                Mark();
                expected.push_back(Heard::Death);
                WaitUntilHeard(expected.size());
                Tap("Return");
                expected.push_back(Heard::Start);
            }
            SteerToward(x, x.Capture(window), kGreen, held);
        }
        if (!held.empty()) x.Release(held);
        return ScoresIn(game->Output()) > scoresBefore;
    }

    // Runs `play`, which launches a game and steers its effects, and starts over, up to three
    // times, where the run scored by chance (the disc lay on the player's way): the score's
    // effect would come among those that `play` steers.
    template <typename Play>
    void PlayWithoutAPointByChance(Play play) {
        for (int attempt = 1;; ++attempt) {
            play();
            if (ScoresIn(game->Output()) == 0 || attempt == 3) return;
            std::printf("the run scored by chance, so the case starts over (attempt %d)\n", attempt);
            CloseAndExpectQuit();
        }
    }

    static size_t DeathsIn(const std::string& output) { return CountIn(output, "### Died."); }
    static size_t ScoresIn(const std::string& output) { return CountIn(output, "Score: "); }

    std::optional<SoundServer> sound;
    std::optional<SoundServer::Recording> recording;
    size_t markedAt = 0;  // samples
};

TEST_P(SoundTest, AStartAScoreAndADeathAreHeardInTheirOrderFromAStreamNamedZarvex) {
    LaunchWithSound();
    StartTheRun();
    // The device opens for the start's effect.
    std::vector<std::string> streams;
    for (const Deadline deadline = Deadline::In(5s); streams.empty() && !deadline.Passed(); SleepFor(20ms)) {
        streams = sound->StreamApplications();
    }
    EXPECT_EQ(streams, std::vector<std::string>{"Zarvex"});
    EXPECT_TRUE(game->Errors().empty()) << game->Errors();

    std::vector<Heard> expected{Heard::Start};
    for (int attempt = 1;; ++attempt) {
        const size_t scoresBefore = ScoresIn(game->Output());
        const bool scored = ScoreAPoint(expected);
        if (!kInTime && !scored) {
            CloseAndExpectQuit();
            return;
        }
        ASSERT_TRUE(scored) << game->Output();
        Mark();
        expected.push_back(Heard::Score);
        // Steered into the chaser, the run ends, which it may have done already, right after the
        // score. Left alone, a player that keeps its way could stay ahead of the chaser for long.
        const std::string output = game->Output();
        const size_t deaths = DeathsIn(output.substr(0, output.rfind("Score: ")));
        std::string held;
        for (const Deadline deadline = Deadline::In(20s); DeathsIn(game->Output()) == deaths; SleepFor(10ms)) {
            ASSERT_FALSE(deadline.Passed())
                << "no death in 20 s after the score; output: " << game->Output() << "; stderr: " << game->Errors();
            SteerToward(x, x.Capture(window), kOrange, held);
        }
        if (!held.empty()) x.Release(held);
        Mark();
        expected.push_back(Heard::Death);
        // Effects that came so close together that they ran into one burst (a score right after
        // the start, a death right after the score) are played again, on a recording of their own;
        // so is a second point right after the first, where the disc jumped onto the player.
        // Heard out first, so that a recording made again starts in silence: a loaded server
        // plays an effect well after the game has printed it, so this waits for every effect, or
        // until the deadline where some ran into one.
        const size_t heard = WaitUntilHeard(expected.size());
        const bool onePoint = ScoresIn(game->Output()) == scoresBefore + 1;
        if ((onePoint && heard == expected.size()) || attempt == 5) break;
        recording.emplace(*sound);
        StartTheRun();
        expected = {Heard::Start};
    }
    ExpectHeard(expected, {0});
    CloseAndExpectQuit();
}

TEST_P(SoundTest, MMutesAndUnmutesAndTheMuteIsKeptForTheNextStart) {
    // A state folder that outlives the first game, for the second.
    std::optional<TemporaryFolder> state;
    // Keys in one stretch are handled in their order, and M hushes what sounds: an effect that
    // is to be heard has ended before the next M. Muted, a second effect comes once the first
    // has been handled, so that each is dropped on its own. A start over takes a fresh state
    // folder.
    PlayWithoutAPointByChance([&] {
        state.emplace();
        LaunchWithSound({}, {{"XDG_STATE_HOME", state->Path()}});
        StartTheRun();  // heard
        WaitUntilHeard(1);
        Tap("m");
        Tap("Escape");  // muted
        WaitUntilHeard(1);
        Tap("Escape");  // muted
        WaitUntilHeard(1);
        Tap("m");
        Tap("Escape");  // heard
        WaitUntilHeard(2);
        Tap("m");
        Tap("Escape");  // muted, and kept so
    });
    ExpectHeard({Heard::Start, Heard::Pause});
    CloseAndExpectQuit();

    LaunchWithSound({}, {{"XDG_STATE_HOME", state->Path()}});
    StartTheRun();  // muted
    Tap("m");
    Tap("Escape");  // heard
    ExpectHeard({Heard::Pause});
    CloseAndExpectQuit();
}

TEST_P(SoundTest, StartedWithMuteItIsSilentUntilM) {
    PlayWithoutAPointByChance([&] {
        LaunchWithSound({"--mute"});
        StartTheRun();
        WaitUntilHeard(0);
        Tap("Escape");
        WaitUntilHeard(0);
        Tap("m");
        Tap("Escape");
        WaitUntilHeard(1);
    });
    ExpectHeard({Heard::Unpause});
    CloseAndExpectQuit();
}

TEST_P(SoundTest, TheSoundServerKilledDuringPlayLeavesTheGamePlayingOnSilently) {
    LaunchWithSound();
    StartTheRun();
    WaitUntilHeard(1);  // the device is open and has played
    sound->Kill();
    // It plays on: it still steers the player, and draws it moving.
    const Bounds before = BoundsOf(x.Capture(window), kBlue);
    const std::string away = before.top < 300 ? "s" : "w";  // towards the room there is
    x.Press(away);
    const auto movedAway = [&](const Image& shown) { return std::abs(BoundsOf(shown, kBlue).top - before.top) > 30; };
    const Image moved = x.CaptureUntil(window, movedAway, Deadline::In(5s));
    x.Release(away);
    EXPECT_TRUE(movedAway(moved)) << "stderr: " << game->Errors();
    x.Tap("Escape");
    CloseAndExpectQuit();
}

// A sound server that stops answering: in play, at rest just before a cue that opens the device
// again, and from the start. The window goes on at its pace all the while, and a quit still ends
// the game while the server stalls.
TEST_P(SoundTest, AStalledServerHoldsBackNoFrameAndNoQuit) {
    const auto expectItPlaysOn = [&](const std::string& when) {
        SCOPED_TRACE(when);
        const Bounds before = PlayerIn(x.Capture(window));
        const std::string away = before.top < 300 ? "s" : "w";  // towards the room there is
        x.Press(away);
        const auto movedAway = [&](const Image& shown) { return std::abs(PlayerIn(shown).top - before.top) > 30; };
        const Image moved = x.CaptureUntil(window, movedAway, Deadline::In(5s));
        x.Release(away);
        EXPECT_TRUE(movedAway(moved)) << "stderr: " << game->Errors();
    };
    const auto closeAndExpectQuitWhileItStalls = [&] {
        x.Close(window);
        const auto status = game->WaitForExit(Deadline::In(5s));
        ASSERT_TRUE(status) << "still running";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "; " << game->Errors();
        EXPECT_TRUE(game->Output().ends_with("Quit\n")) << game->Output();
    };

    LaunchWithSound();
    StartTheRun();
    WaitUntilHeard(1);
    sound->Stall();
    expectItPlaysOn("in play");
    x.Tap("Escape");  // a cue while it stalls
    const Bounds paused = PlayerIn(x.Capture(window));
    SleepFor(300ms);
    EXPECT_EQ(PlayerIn(x.Capture(window)).left, paused.left) << "Escape did not pause it";
    EXPECT_EQ(PlayerIn(x.Capture(window)).top, paused.top) << "Escape did not pause it";
    sound->Resume();
    // At rest the device closes, and its stream leaves the server; the unpause opens it again.
    for (const Deadline deadline = Deadline::In(10s); !sound->StreamApplications().empty(); SleepFor(50ms)) {
        ASSERT_FALSE(deadline.Passed()) << "the device did not close at rest";
    }
    sound->Stall();
    x.Tap("Escape");
    expectItPlaysOn("at rest, right before a cue");
    x.Tap("Escape");
    closeAndExpectQuitWhileItStalls();

    // SDL 3 starts its audio before the first frame (see SoundDevice), so there a server that
    // stalls from the start holds the start back.
    if (RunsOnSdl3()) return sound->Resume();
    // The server still stalls.
    Environment changes;
    for (auto& [name, value] : sound->ForTheGame()) changes.emplace(name, value);
    Launch(changes);
    ASSERT_FALSE(HasFatalFailure());
    const Image first = x.CaptureUntil(window, ShowsTheCast, Deadline::In(5s));
    EXPECT_TRUE(ShowsTheCast(first)) << "no frame while the sound device opened";
    StartTheRun();
    expectItPlaysOn("from the start");
    closeAndExpectQuitWhileItStalls();
    sound->Resume();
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
        // SDL's audio starts once the first frame shows, and tries each of its drivers: under
        // emulation that took longer than the run above.
        for (const Deadline deadline = Deadline::In(10s);
             game->Errors().find("no sound: ") == std::string::npos && !deadline.Passed();) {
            SleepFor(20ms);
        }
        x.Tap("Escape");
        CloseAndExpectQuit();
        // The game's own line, and none of ALSA's complaints before it.
        std::istringstream errors(game->Errors());
        std::vector<std::string> said;
        for (std::string line; std::getline(errors, line);) {
            if (line.starts_with("zarvex: ")) said.push_back(line);
            EXPECT_FALSE(line.starts_with("ALSA lib ")) << game->Errors();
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
