#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/game_window.h"
#include "tests/e2e/words_reader.h"

// What the window says, read off the screen by a reader that is not the game: on X11 and as a
// Wayland client of Weston, the prompt, a score, the pause, the final score and the best kept
// for the next start.

namespace {

std::string ContentsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Where the field shows: a window, or a box of the screen.
struct FieldOnScreen {
    unsigned long window;
    int left, top, width, height;
};

// Where a colour of the cast lies in the field, for a failure's message.
std::string WhereIn(const Image& shown, const FieldOnScreen& field, Rgb color) {
    const Bounds bounds = BoundsOf(shown, color);
    if (bounds.Empty()) return "none";
    return std::to_string(bounds.left - field.left) + "," + std::to_string(bounds.top - field.top) + " to " +
           std::to_string(bounds.right - field.left) + "," + std::to_string(bounds.bottom - field.top);
}

// What the field said, with where the player and the chaser were, for a failure's message.
struct Reading {
    std::vector<std::string> lines;
    // A shape of the cast lay on a line of words, or at its ends, in the picture read: the words
    // lie beneath the entities, and a word they cover cannot be read.
    bool covered = false;
    std::string cast;
};

std::ostream& operator<<(std::ostream& out, const Reading& reading) {
    return out << "read: " << Joined(reading.lines) << "; " << reading.cast;
}

// Reads the field until `ready` holds for what it says; gives what was read last. A read runs
// Tesseract once for each line, which takes seconds on a busy machine: within 5 s, a cold run's
// address build on two cores read the end of a run only from the picture before it.
template <typename Predicate>
Reading ReadUntil(XClient& x, const FieldOnScreen& field, Predicate ready, std::chrono::milliseconds within = 20s) {
    for (const Deadline deadline = Deadline::In(within);;) {
        const Image shown = x.Capture(field.window);
        std::vector<std::string> lines = WordsIn(shown, field.left, field.top, field.width, field.height);
        if (ready(lines) || deadline.Passed()) {
            const bool covered = CastOverTheLines(shown, field.left, field.top, field.width, field.height);
            std::string cast = "the player at " + WhereIn(shown, field, kBlue);
            cast += ", the chaser at " + WhereIn(shown, field, kOrange);
            return {std::move(lines), covered, std::move(cast)};
        }
        SleepFor(50ms);
    }
}

Reading WaitForWords(XClient& x, const FieldOnScreen& field, const std::string& text) {
    return ReadUntil(x, field, [&](const std::vector<std::string>& lines) { return Says(lines, text); });
}

// The pause says so twice: its headline, and how to go on below it.
bool SaysPaused(const std::vector<std::string>& lines) {
    return Says(lines, "PAUSED") || Says(lines, "PRESS ESC OR RETURN TO GO ON");
}

// The score the game printed last, or 0.
int LastScoreIn(const std::string& output) {
    const size_t at = output.rfind("Score: ");
    return at == std::string::npos ? 0 : std::stoi(output.substr(at + 7));
}

// Steers toward the disc on what `window` shows until the game has printed a score; a run that
// the chaser ends first is started again.
bool ScoreAPoint(XClient& x, unsigned long window, GameProcess& game) {
    std::string held;
    size_t deaths = CountIn(game.Output(), "### Died.");
    bool scored = false;
    for (const Deadline deadline = Deadline::In(60s); !deadline.Passed(); SleepFor(10ms)) {
        // Read once: a run that scored and died since the last look is not started again.
        const std::string output = game.Output();
        scored = output.find("Score: ") != std::string::npos;
        if (scored) break;
        if (CountIn(output, "### Died.") > deaths) {
            ++deaths;
            x.Tap("Return");
        }
        SteerToward(x, x.Capture(window), kGreen, held);
    }
    if (!held.empty()) x.Release(held);
    return scored;
}

// How a case reaches the game: `launch` starts it, with the same state folder each time; `field`
// says where it shows; `loseTheFocus` and `giveTheFocusBack` move the keyboard away and back.
struct Reach {
    std::function<void()> launch;
    std::function<FieldOnScreen()> field;
    std::function<void()> loseTheFocus;
    std::function<void()> giveTheFocusBack;
    std::string bestFile;
};

// Whether the player moves on the field: the run goes on.
bool PlayerMoves(XClient& x, const FieldOnScreen& field) {
    const Bounds before = BoundsOf(x.Capture(field.window), kBlue);
    const Image later = x.CaptureUntil(
        field.window, [&](const Image& shown) { return BoundsOf(shown, kBlue).left != before.left || BoundsOf(shown, kBlue).top != before.top; },
        Deadline::In(500ms));
    return BoundsOf(later, kBlue).left != before.left || BoundsOf(later, kBlue).top != before.top;
}

// Taps Return until the run goes on: a key sent as a window gains the focus may reach none.
bool GoOn(XClient& x, const FieldOnScreen& field) {
    for (int tap = 0; tap < 5; ++tap) {
        x.Tap("Return");
        if (PlayerMoves(x, field)) return true;
    }
    return false;
}

// The prompt, then a young run, far from the chaser, paused by Escape and by a focus loss.
template <typename Fixture>
void ThePromptAndThePause(Fixture& test, XClient& x, const Reach& reach) {
    reach.launch();
    if (test.HasFatalFailure()) return;
    Reading read = WaitForWords(x, reach.field(), "PRESS RETURN TO START");
    EXPECT_TRUE(Says(read.lines, "PRESS RETURN TO START") || read.covered) << read;

    ASSERT_TRUE(GoOn(x, reach.field())) << "Return did not start the run";
    x.Tap("Escape");
    // The young run may have taken a disc that landed in its way, before Escape or while paused.
    const int scoredBefore = LastScoreIn(test.game->Output());
    read = ReadUntil(x, reach.field(), SaysPaused);
    const int scoredAfter = LastScoreIn(test.game->Output());
    EXPECT_TRUE(SaysPaused(read.lines) || read.covered) << "after Escape, " << read;
    bool saysItsScore = read.covered;
    for (int score = scoredBefore; score <= scoredAfter; ++score) {
        saysItsScore = saysItsScore || Says(read.lines, "SCORE " + std::to_string(score));
    }
    EXPECT_TRUE(saysItsScore) << "looked for a score from " << scoredBefore << " to " << scoredAfter << ", " << read;

    // On a slow machine the other window may take the keyboard only after the chaser has ended
    // the run, which no focus loss pauses: the run then starts again, and the focus goes again.
    for (int attempt = 1;; ++attempt) {
        const size_t deaths = CountIn(test.game->Output(), "### Died.");
        ASSERT_TRUE(GoOn(x, reach.field())) << "Return did not go on with the run";
        reach.loseTheFocus();
        // The other window may take seconds to open and take the keyboard on a busy machine.
        read = ReadUntil(x, reach.field(), SaysPaused, 20s);
        if (CountIn(test.game->Output(), "### Died.") == deaths || attempt == 3) break;
        std::printf("the run ended before the focus went, attempt %d\n", attempt);
        reach.giveTheFocusBack();
    }
    EXPECT_TRUE(SaysPaused(read.lines) || read.covered) << "after a focus loss, " << read;
    reach.giveTheFocusBack();
}

// A point and its score, the end of the run with the best it set, and that best kept through a
// kill for the next start.
template <typename Fixture>
void TheScoreTheEndOfARunAndTheBestKept(Fixture& test, XClient& x, const Reach& reach) {
#if defined(ZARVEX_BUILT_WITH_THREAD_SANITIZER)
    GTEST_SKIP() << "under ThreadSanitizer the game runs too slowly to be steered onto the disc";
#endif
    reach.launch();
    if (test.HasFatalFailure()) return;
    x.Tap("Return");
    ASSERT_TRUE(ScoreAPoint(x, reach.field().window, *test.game)) << test.game->Output();
    // The run goes on meanwhile, and may score again before the field is read.
    std::string score;
    Reading read = ReadUntil(x, reach.field(), [&](const auto& lines) {
        score = std::to_string(LastScoreIn(test.game->Output()));
        return Says(lines, "SCORE " + score) && Says(lines, "BEST " + score);
    });
    EXPECT_TRUE(Says(read.lines, "SCORE " + score) || read.covered) << read;
    EXPECT_TRUE(Says(read.lines, "BEST " + score) || read.covered) << read;

    // Left alone, the run ends.
    const auto diedSinceTheScore = [&] {
        const std::string output = test.game->Output();
        return output.find("### Died.", output.rfind("Score: ")) != std::string::npos;
    };
    for (const Deadline deadline = Deadline::In(60s); !diedSinceTheScore();) {
        ASSERT_FALSE(deadline.Passed()) << test.game->Output()
                                        << ReadUntil(x, reach.field(), [](const auto&) { return true; });
        SleepFor(10ms);
    }
    const std::string final = std::to_string(LastScoreIn(test.game->Output()));
    read = ReadUntil(x, reach.field(), [&](const auto& lines) {
        return Says(lines, "FINAL SCORE " + final) && Says(lines, "NEW BEST") && Says(lines, "PRESS RETURN TO RESTART");
    });
    EXPECT_TRUE(Says(read.lines, "FINAL SCORE " + final) || read.covered) << read;
    EXPECT_TRUE(Says(read.lines, "NEW BEST") || read.covered) << read;
    EXPECT_TRUE(Says(read.lines, "PRESS RETURN TO RESTART") || read.covered) << read;
    EXPECT_TRUE(Says(read.lines, "BEST " + final) || read.covered) << read;

    // Kept while the game goes on; a signal then loses nothing.
    for (const Deadline deadline = Deadline::In(2s); ContentsOf(reach.bestFile) != final + "\n" && !deadline.Passed();) {
        SleepFor(10ms);
    }
    EXPECT_EQ(ContentsOf(reach.bestFile), final + "\n") << "the best is not kept at the death";
    test.game->Signal(SIGTERM);
    const auto status = test.game->WaitForExit(Deadline::In(10s));
    ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    // A compositor may show the last picture of a window a little after its client has gone.
    x.CaptureUntil(x.Root(), [](const Image& shown) { return BoundsOf(shown, kBlue).Empty(); }, Deadline::In(5s));

    reach.launch();
    if (test.HasFatalFailure()) return;
    EXPECT_TRUE(GoOn(x, reach.field())) << "Return did not start the run";
    // The new run may take a disc on its way before the field is read.
    std::string best;
    read = ReadUntil(x, reach.field(), [&](const auto& lines) {
        const int scored = LastScoreIn(test.game->Output());
        score = std::to_string(scored);
        best = std::to_string(std::max(scored, std::stoi(final)));
        return Says(lines, "SCORE " + score) && Says(lines, "BEST " + best);
    });
    EXPECT_TRUE(Says(read.lines, "SCORE " + score) || read.covered) << read;
    EXPECT_TRUE(Says(read.lines, "BEST " + best) || read.covered) << "the best did not come back; " << read;
}

class X11WordsTest : public GameWindowTest {
public:
    using GameWindowTest::game;
    using GameWindowTest::HasFatalFailure;

protected:
    Reach ToTheGame() {
        return {[this] { Launch({{"XDG_STATE_HOME", state.Path()}}); },
                [this] { return FieldOnScreen{window, 0, 0, 1280, 720}; },
                [this] { x.Focus(x.MapWindow(1500, 900, 50, 50)); }, [this] { x.Focus(window); },
                state.Path() + "/zarvex/best"};
    }
    TemporaryFolder state;
};

TEST_F(X11WordsTest, ThePromptAndThePauseByEscapeAndByAFocusLoss) { ThePromptAndThePause(*this, x, ToTheGame()); }

TEST_F(X11WordsTest, TheScoreTheEndOfARunAndTheBestKeptThroughAKill) {
    TheScoreTheEndOfARunAndTheBestKept(*this, x, ToTheGame());
}

class WestonWordsTest : public DesktopTest {
public:
    using DesktopTest::game;
    using DesktopTest::HasFatalFailure;

protected:
    Reach ToTheGame() {
        return {[this] { LaunchOnWayland({{"DISPLAY", std::nullopt}, {"XDG_STATE_HOME", state.Path()}}); },
                [this] { return FieldOnScreen{x.Root(), left, top, 1280, 720}; },
                // A window that opens takes the keyboard, and gives it back to the game's as it closes.
                [this] { other.emplace(std::vector<std::string>{"weston-flower"}, compositor->ClientEnvironment()); },
                [this] { other.reset(); }, state.Path() + "/zarvex/best"};
    }
    TemporaryFolder state;
    std::optional<HelperProcess> other;
};

TEST_F(WestonWordsTest, ThePromptAndThePauseByEscapeAndByAFocusLoss) { ThePromptAndThePause(*this, x, ToTheGame()); }

TEST_F(WestonWordsTest, TheScoreTheEndOfARunAndTheBestKeptThroughAKill) {
    TheScoreTheEndOfARunAndTheBestKept(*this, x, ToTheGame());
}

}  // namespace
