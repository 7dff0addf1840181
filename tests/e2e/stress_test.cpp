#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/e2e/game_window.h"
#include "tests/e2e/random_keys.h"

namespace {

// Holds the steering key that leads the player toward the green disc, as read off the window,
// so that points are scored among the random keys. It works on a thread and an X connection of
// its own, so that reading the window never holds up the stream of random keys.
class DiscSeeker {
public:
    DiscSeeker(const std::string& display, unsigned long gameWindow)
        : x(display), window(gameWindow), thread([this] { Run(); }) {}
    ~DiscSeeker() {
        stop = true;
        thread.join();
    }

    // Why it stopped steering before it was told to (the window went away), or nothing.
    std::string StoppedBecause() {
        const std::lock_guard lock(stoppedMutex);
        return stoppedBecause;
    }

private:
    void Run() {
        try {
            while (!stop) {
                Steer();
                SleepFor(50ms);
            }
        } catch (const std::exception& problem) {
            const std::lock_guard lock(stoppedMutex);
            stoppedBecause = problem.what();
        }
    }

    void Steer() {
        const Image image = x.Capture(window);
        const Bounds player = BoundsOf(image, kBlue);
        const Bounds disc = BoundsOf(image, kGreen);
        if (player.Empty() || disc.Empty()) return;
        const int dx = (disc.left + disc.right) / 2 - (player.left + player.right) / 2;
        const int dy = (disc.top + disc.bottom) / 2 - (player.top + player.bottom) / 2;
        const std::string key = std::abs(dx) > std::abs(dy) ? (dx > 0 ? "d" : "a") : (dy > 0 ? "s" : "w");
        if (!held.empty() && key != held) x.Release(held);
        // Pressed again even when held: a random tap of the same key may have released it.
        x.Press(key);
        held = key;
    }

    XClient x;
    unsigned long window;
    std::string held;
    std::atomic<bool> stop = false;
    std::mutex stoppedMutex;
    std::string stoppedBecause;
    std::thread thread;
};

struct Tally {
    int scores = 0;
    int deaths = 0;
    int restarts = 0;
    int enemiesAtMost = 0;  // the most enemies alive in one run
};

// Checks that every line of the output is one of the game's own messages, whole, and that the
// scores add up: within a run the score lines count 1, 2, 3 ..., the final score is the run's
// last score line, and points scored after the death go on counting until the restart.
Tally CheckOutput(const std::string& output) {
    Tally tally;
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    EXPECT_TRUE(output.ends_with("\n")) << "the last message is cut off";

    int runScore = 0;
    int deathScore = 0;
    bool dead = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i + 1) + ": '" + line + "'");
        int number = 0;
        char rest = 0;
        if (i == 0) {
            EXPECT_EQ(line, "Press RETURN to start");
        } else if (std::sscanf(line.c_str(), "Score: %d%c", &number, &rest) == 1) {
            if (number == runScore + 1) {
                runScore = number;
            } else if (number == 1 && dead) {  // the first point of a new run
                runScore = 1;
                dead = false;
                ++tally.restarts;
            } else {
                ADD_FAILURE() << "score " << number << " after " << runScore;
            }
            ++tally.scores;
            tally.enemiesAtMost = std::max(tally.enemiesAtMost, runScore);
        } else if (std::sscanf(line.c_str(), "### Died. Final score: %d%c", &number, &rest) == 1) {
            EXPECT_TRUE(i >= 1 && lines[i - 1].empty());
            EXPECT_TRUE(i + 2 < lines.size() && lines[i + 1].empty() && lines[i + 2] == "Press RETURN to restart");
            // A second death means a restart came between. If no "Score: 1" showed the new run,
            // it scored nothing. After a death at 0 a "Score: 1" may belong to either run: the
            // score point goes on scoring after a death, even in the tick of the death itself,
            // so a new run that dies at 0 after it is as right as one that scored that point.
            if (dead) {
                if (deathScore != 0 || number == 0) runScore = 0;
                ++tally.restarts;
            }
            EXPECT_EQ(number, runScore) << "final score differs from the run's last score line";
            dead = true;
            deathScore = number;
            ++tally.deaths;
            i += 2;
        } else if (line == "Quit") {
            EXPECT_EQ(i + 1, lines.size()) << "something printed after Quit";
        } else if (!line.empty()) {
            ADD_FAILURE() << "not a message of the game";
        }
    }
    return tally;
}

TEST_F(GameWindowTest, AMinuteOfRandomKeysKeepsEveryMessageWholeAndTheScoresRight) {
    const uint32_t seed =
        std::getenv("ZARVEX_STRESS_SEED") ? uint32_t(std::atol(std::getenv("ZARVEX_STRESS_SEED"))) : 20261216u;
    SCOPED_TRACE("key script seed " + std::to_string(seed) + " (set ZARVEX_STRESS_SEED to replay)");
    Launch();
    RandomKeys keys(x, seed);
    std::optional<DiscSeeker> seeker(std::in_place, server.Display(), window);
    int calls = 0;
    constexpr int kEnoughEvents = 5000;
    const int events = keys.PlayFor(
        60s, 100ms,
        [&] {
            ASSERT_TRUE(game->Running()) << game->Errors();
            // Every second, the window's picture must be a whole frame: no trails.
            if (++calls % 10 == 0) ExpectAWholeFrame(x.Capture(window), 0, 0, 1280, "a picture of the window");
        },
        [](int sent) { return sent >= kEnoughEvents; });
    EXPECT_EQ(seeker->StoppedBecause(), "") << "the seeker stopped steering";
    seeker.reset();
    x.ReleaseAll();
    CloseAndExpectQuit();

    const Tally tally = CheckOutput(game->Output());
    std::printf("%d key events; %d scores, %d deaths, %d restarts\n", events, tally.scores, tally.deaths,
                tally.restarts);
    EXPECT_GE(events, kEnoughEvents) << "too few key events to stress the game";
    EXPECT_GE(tally.deaths, 1) << game->Output();
    EXPECT_GE(tally.scores, 1) << game->Output();
}

// Not in the default run: scripts/soak.sh runs it (ZARVEX_SOAK_SECONDS, 600 by default).
TEST_F(GameWindowTest, DISABLED_SoakRandomKeysWithSteadyMemoryAndFrames) {
    const char* seconds = std::getenv("ZARVEX_SOAK_SECONDS");
    const int duration = seconds ? std::atoi(seconds) : 600;
    Launch();
    RandomKeys keys(x, 20261216u);
    std::optional<DiscSeeker> seeker(std::in_place, server.Display(), window);

    std::vector<long> residentKiB;
    int changedSamples = 0;
    int longestStill = 0;
    int still = 0;
    Image last = x.Capture(window);
    keys.PlayFor(std::chrono::seconds(duration), 1s, [&] {
        residentKiB.push_back(game->ResidentKiB());
        Image now = x.Capture(window);
        if (now.pixels == last.pixels) {
            longestStill = std::max(longestStill, ++still);
        } else {
            ++changedSamples;
            still = 0;
        }
        last = std::move(now);
    });
    seeker.reset();
    x.ReleaseAll();
    CloseAndExpectQuit();
    const Tally tally = CheckOutput(game->Output());

    ASSERT_GT(residentKiB.size(), 60u);
    const long atOneMinute = residentKiB[59];
    const long highest = *std::max_element(residentKiB.begin() + 59, residentKiB.end());
    std::printf(
        "RSS at 1 min %ld KiB, at the end %ld KiB, highest after 1 min %ld KiB; %zu samples, %d with a "
        "changed frame, longest still stretch %d s; %d scores, %d deaths, most enemies in a run %d\n",
        atOneMinute, residentKiB.back(), highest, residentKiB.size(), changedSamples, longestStill, tally.scores,
        tally.deaths, tally.enemiesAtMost);
    // Enemies aside (each a few hundred bytes), memory stays flat after the first minute.
    EXPECT_LE(highest - atOneMinute, 2048 + tally.enemiesAtMost);
    EXPECT_LE(longestStill, 10) << "frames stopped changing";
}

// Not in the default run: scripts/screenshot.sh runs it and turns the picture, written as a
// binary PPM to $ZARVEX_SCREENSHOT, into docs/screenshot.png.
TEST_F(GameWindowTest, DISABLED_ScreenshotOfARunWithAnEnemy) {
    const char* path = std::getenv("ZARVEX_SCREENSHOT");
    ASSERT_NE(path, nullptr) << "set ZARVEX_SCREENSHOT to the picture's path";
    Launch();
    x.Tap("Return");
    std::optional<DiscSeeker> seeker(std::in_place, server.Display(), window);

    // The whole cast in view, each square whole: the player, the chaser, the disc and an enemy.
    const auto complete = [](const Image& shown) {
        return BoundsOf(shown, kBlue).count == 400 && BoundsOf(shown, kOrange).count == 400 &&
               BoundsOf(shown, kRed).count >= 400 && !BoundsOf(shown, kGreen).Empty();
    };
    const Deadline deadline = Deadline::In(120s);
    Image shot = x.Capture(window);
    size_t deaths = 0;
    while (!complete(shot) && !deadline.Passed()) {
        // A run that ended before its first point starts again.
        const size_t seen = CountIn(game->Output(), "### Died.");
        if (seen > deaths) {
            deaths = seen;
            x.Tap("Return");
        }
        SleepFor(20ms);
        shot = x.Capture(window);
    }
    seeker.reset();
    ASSERT_TRUE(complete(shot)) << "no enemy came into play";

    std::FILE* picture = std::fopen(path, "wb");
    ASSERT_NE(picture, nullptr) << path;
    std::fprintf(picture, "P6\n%d %d\n255\n", shot.width, shot.height);
    for (const Rgb& pixel : shot.pixels) std::fwrite(&pixel, 1, 3, picture);
    std::fclose(picture);
    x.ReleaseAll();
    CloseAndExpectQuit();
}

}  // namespace
