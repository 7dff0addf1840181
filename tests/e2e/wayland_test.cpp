#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/game_window.h"
#include "tests/e2e/random_keys.h"

namespace {

int Difference(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Where to click to close the window whose drawing area ends at column `right` (exclusive) and
// starts at row `top`. libdecor's plugins draw different title bars (the cairo plugin a dark one
// with three buttons, the GTK plugin a light, taller one with only a close button), but in each
// the close button is the first glyph from the right in the bar above the drawing area. Gives the
// middle of that glyph, or nothing when there is no bar or no glyph in it.
std::optional<std::pair<int, int>> CloseButtonOn(const Image& desktop, int right, int top) {
    constexpr int kLikeTheBar = 24;     // colour difference within the bar's own shading
    constexpr int kGlyph = 96;          // colour difference of a glyph's pixel from the bar
    constexpr int kHighestBar = 64;     // pixels
    constexpr int kWidestSearch = 160;  // pixels from the right edge
    if (top < 1 || right < kWidestSearch || right > desktop.width) return std::nullopt;
    // The bar's colour just above the corner, and its rows: upwards while that column keeps it.
    const int edge = right - 2;
    const Rgb bar = desktop.At(edge, top - 1);
    int barTop = top - 1;
    while (barTop > 0 && top - barTop < kHighestBar && Difference(desktop.At(edge, barTop - 1), bar) <= kLikeTheBar) {
        --barTop;
    }
    // Columns from the right: the first with glyph pixels starts the glyph, the first without
    // after it ends it. A column that differs all the way down is the bar's border, not a glyph.
    int glyphRight = -1;
    int glyphLeft = -1;
    int glyphTop = top;
    int glyphBottom = barTop;
    for (int x = right - 1; x >= right - kWidestSearch; --x) {
        int count = 0;
        int columnTop = top;
        int columnBottom = barTop;
        for (int y = barTop; y < top; ++y) {
            if (Difference(desktop.At(x, y), bar) <= kGlyph) continue;
            ++count;
            columnTop = std::min(columnTop, y);
            columnBottom = std::max(columnBottom, y);
        }
        const bool border = count == top - barTop;
        if (count == 0 || border) {
            if (glyphRight >= 0) break;
            continue;
        }
        if (glyphRight < 0) glyphRight = x;
        glyphLeft = x;
        glyphTop = std::min(glyphTop, columnTop);
        glyphBottom = std::max(glyphBottom, columnBottom);
    }
    if (glyphRight < 0) return std::nullopt;
    return std::make_pair((glyphLeft + glyphRight) / 2, (glyphTop + glyphBottom) / 2);
}

// The game as a Wayland client of a Weston compositor nested in the private X server. What the
// desktop shows is read off the X server's root window, and keys and clicks go in through XTest
// there; the compositor hands them to the focused client.
class WaylandTest : public GameWindowTest {
protected:
    void SetUp() override { compositor.emplace(server.Display(), CompositorKind()); }

    virtual Compositor::Kind CompositorKind() const { return Compositor::Kind::Weston; }

    // Starts the game on the compositor and waits for its prompt and the cast on the desktop.
    // Notes in `left` and `top` where the drawing area's top-left corner is on the screen: the
    // shell places the window, and a title bar is drawn above it.
    void LaunchOnWayland(Environment changes = {}) {
        for (const auto& [name, value] : compositor->ClientEnvironment()) changes.emplace(name, value);
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer and UndefinedBehaviorSanitizer still watch the game here. At exit,
        // though, fontconfig, D-Bus, SDL's title-bar plugin and the Mesa modules SDL has already
        // unloaded leave about 25 KB that LeakSanitizer reports with stacks cut short at those
        // libraries, which no suppression can tell apart from a leak of ours. Leaks are checked
        // in the X11 cases of this build.
        const char* options = std::getenv("ASAN_OPTIONS");
        changes.emplace("ASAN_OPTIONS", std::string(options != nullptr ? options : "") + " detect_leaks=0");
#endif
        game.emplace(server.Display(), changes);
        ASSERT_TRUE(game->WaitForOutput("Press RETURN to start\n", Deadline::In(10s))) << game->Errors();
        x.Focus(compositor->OutputWindow());
        // The pointer stays away from the game window, so that the cursor hides nothing.
        x.MovePointer(1590, 890);
        // A compositor that composites through software OpenGL on a busy machine can take
        // seconds over its first picture of a new window.
        const Image desktop = x.CaptureUntil(x.Root(), ShowsTheCast, Deadline::In(20s));
        ASSERT_TRUE(ShowsTheCast(desktop)) << "the cast is not on the desktop; stderr: " << game->Errors();
        const Bounds player = BoundsOf(desktop, kBlue);
        left = player.left;
        top = player.top;
    }

    // Clicks the close button of the title bar above the drawing area's top-right corner and
    // expects the game to quit. On a busy machine a click on the button is now and then lost
    // between the compositor and libdecor's plugin, and SDL never reports it; so the click is made
    // up to three times. A game that ignores the close button fails all three, and each repeat is
    // reported.
    void ClickTheCloseButtonAndExpectQuit() {
        for (int click = 1; click <= 3; ++click) {
            ClickTheCloseButton();
            if (HasFatalFailure() || game->WaitForExit(Deadline::In(4s))) break;
            std::printf("the game was still running 4 s after click %d on the close button\n", click);
        }
        ExpectQuit();
    }

    void ClickTheCloseButton() {
        // libdecor may draw the title bar a moment after the window's first frame.
        const auto findButton = [&](const Image& shown) { return CloseButtonOn(shown, left + 1280, top); };
        const auto button = findButton(x.CaptureUntil(
            x.Root(), [&](const Image& shown) { return findButton(shown).has_value(); }, Deadline::In(5s)));
        ASSERT_TRUE(button) << "no close button in the title bar above (" << left + 1280 << ", " << top << ")";
        // libdecor's plugins find the button under the pointer when the pointer moves, not when it
        // enters the title bar. So the pointer comes from a few pixels away, as a hand moves, and
        // goes on moving a pixel to and fro on the glyph until the button lights up: then the
        // plugin knows where the pointer is. At rest, the light may show only once the game hands
        // on a frame for it. The patch watched is above and left of the pointer, where the cursor
        // does not cover it; a plugin that lights nothing there gets a few seconds of moves.
        const Image before = x.Capture(x.Root());
        const auto lit = [&](const Image& shown) {
            for (int row = button->second - 8; row < button->second - 3; ++row) {
                for (int column = button->first - 8; column < button->first - 3; ++column) {
                    if (!(shown.At(column, row) == before.At(column, row))) return true;
                }
            }
            return false;
        };
        x.MovePointer(button->first - 4, button->second - 2);
        SleepFor(100ms);
        const Deadline moving = Deadline::In(3s);
        for (int step = 0; !moving.Passed(); ++step) {
            x.MovePointer(button->first + step % 2, button->second);
            if (lit(x.CaptureUntil(x.Root(), lit, Deadline::In(300ms)))) break;
        }
        SleepFor(200ms);
        x.Click(button->first, button->second);
    }

    Bounds PlayerOnTheDesktop() { return BoundsOf(x.Capture(x.Root()), kBlue); }

    // The player stands still until Return, then runs right along the top edge.
    void ExpectReturnStartsTheRun() {
        SleepFor(300ms);
        EXPECT_EQ(PlayerOnTheDesktop().left, left) << "moved before Return";
        x.Tap("Return");
        const Image moved = x.CaptureUntil(
            x.Root(), [&](const Image& shown) { return BoundsOf(shown, kBlue).left >= left + 60; }, Deadline::In(5s));
        EXPECT_GE(BoundsOf(moved, kBlue).left, left + 60) << "Return did not start the run";
        EXPECT_EQ(BoundsOf(moved, kBlue).top, top);
    }

    std::optional<Compositor> compositor;
    int left = 0;
    int top = 0;
};

// The memfd that holds the game's own frames is named after the program.
std::string FramesMemoryName() {
    const std::string binary = GameBinary();
    return binary.substr(binary.rfind('/') + 1) + "-frames";
}

// SDL's surface path maps no such memfd.
bool DrawsInItsOwnBuffers(const GameProcess& game) {
    return game.MemoryMaps().find("/memfd:" + FramesMemoryName()) != std::string::npos;
}

// How many frames the game handed to the compositor, read off the requests in its
// WAYLAND_DEBUG=client log on standard error: attaches of its own window-sized buffers,
// "wl_surface@3.attach(wl_buffer@36, 0, 0)" after "create_buffer(new id wl_buffer@36, 3686400,
// 1280, 720, 5120, 1)". libdecor's title bar has buffers of other sizes. libwayland 1.22 and
// later write "#" where older ones write "@".
int FramesHandedOn(const std::string& log) {
    constexpr std::string_view kCreated = "create_buffer(new id wl_buffer";
    constexpr std::string_view kWindowSized = ", 1280, 720, 5120, ";
    constexpr std::string_view kAttached = ".attach(wl_buffer";
    // The object's number, after the one-character mark that follows the interface's name.
    const auto idAfter = [](std::string_view line, size_t at) {
        const std::string_view rest = line.substr(at + 1);
        return std::string(rest.substr(0, rest.find(',')));
    };
    std::vector<std::string> frameBuffers;
    int attached = 0;
    for (size_t start = 0, end = 0; start < log.size(); start = end + 1) {
        end = std::min(log.find('\n', start), log.size());
        const std::string_view line(log.data() + start, end - start);
        if (line.find(" -> ") == std::string_view::npos) continue;
        if (const size_t created = line.find(kCreated); created != std::string_view::npos) {
            if (line.find(kWindowSized) != std::string_view::npos) {
                frameBuffers.push_back(idAfter(line, created + kCreated.size()));
            }
        } else if (const size_t attach = line.find(kAttached); attach != std::string_view::npos) {
            const std::string id = idAfter(line, attach + kAttached.size());
            if (std::find(frameBuffers.begin(), frameBuffers.end(), id) != frameBuffers.end()) ++attached;
        }
    }
    return attached;
}

TEST_F(WaylandTest, DrawsTheCastAndQuitsByTheCloseButtonWhetherWaylandIsFoundOrChosen) {
    const struct {
        const char* name;
        Environment changes;
        bool ownBuffers;
    } cases[] = {
        {"no X display: SDL finds Wayland", {{"DISPLAY", std::nullopt}}, true},
        {"SDL_VIDEODRIVER=wayland beside an X display", {{"SDL_VIDEODRIVER", "wayland"}}, true},
        {"SDL's window surface: ZARVEX_WAYLAND_SHM=0", {{"DISPLAY", std::nullopt}, {"ZARVEX_WAYLAND_SHM", "0"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchOnWayland(c.changes);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(x.WaitForWindow("Zarvex", Deadline::In(0ms)), 0u) << "the game opened an X window";
        EXPECT_EQ(DrawsInItsOwnBuffers(*game), c.ownBuffers) << game->Errors();
        ExpectTheCastOnBlack(x.Capture(x.Root()), left, top);

        ClickTheCloseButtonAndExpectQuit();
        EXPECT_FALSE(HasSanitizerReport(game->Errors())) << game->Errors();
        EXPECT_EQ(game->Errors().find("window surface"), std::string::npos) << "fell back: " << game->Errors();
        game.reset();
        const Image cleared = x.CaptureUntil(
            x.Root(), [](const Image& shown) { return BoundsOf(shown, kBlue).Empty(); }, Deadline::In(5s));
        ASSERT_TRUE(BoundsOf(cleared, kBlue).Empty()) << "the closed window is still on the desktop";
    }
}

TEST_F(WaylandTest, ReturnStartsTheRunAndSigtermEndsItWithoutQuit) {
    LaunchOnWayland({{"DISPLAY", std::nullopt}});
    EXPECT_TRUE(DrawsInItsOwnBuffers(*game)) << game->Errors();
    ExpectReturnStartsTheRun();

    game->Signal(SIGTERM);
    const auto status = game->WaitForExit(Deadline::In(5s));
    ASSERT_TRUE(status) << "still running after SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
    EXPECT_EQ(game->Output().find("Quit"), std::string::npos) << game->Output();
}

// At rest the game hands the compositor no frame that shows nothing new, and the compositor has
// nothing to repaint; once the run starts, frames come again.
TEST_F(WaylandTest, PausedItHandsOnNoFramesAndAfterReturnTheyComeAgain) {
    LaunchOnWayland({{"DISPLAY", std::nullopt}, {"WAYLAND_DEBUG", "client"}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(DrawsInItsOwnBuffers(*game)) << game->Errors();
    // Whatever the window's set-up asked for has been shown by now.
    SleepFor(1s);
    const int settled = FramesHandedOn(game->Errors());
    EXPECT_GE(settled, 1) << "no frame seen in the log";
    SleepFor(2s);
    EXPECT_EQ(FramesHandedOn(game->Errors()), settled) << "frames handed on while paused";

    ExpectReturnStartsTheRun();
    EXPECT_GE(FramesHandedOn(game->Errors()), settled + 5) << "too few frames for a player on the move";
    ClickTheCloseButtonAndExpectQuit();
}

// The buffers go round and round between the game and the compositor: the picture keeps
// changing, the connection stays sound, and no buffer is made beyond the few in use.
TEST_F(WaylandTest, AMinuteOfRandomKeysKeepsTheFramesComingWithoutErrorsOrGrowth) {
    LaunchOnWayland({{"DISPLAY", std::nullopt}});
    ASSERT_FALSE(HasFatalFailure());
    RandomKeys keys(x, 20261216u);
    // The frames' memory apart from the rest: the game makes more buffers while the compositor
    // holds all it has, up to its cap, so that part may grow by a few frames' worth.
    std::vector<long> framesKiB;
    std::vector<long> restKiB;
    int longestStill = 0;
    int still = 0;
    Image last = x.Capture(x.Root());
    keys.PlayFor(60s, 1s, [&] {
        ASSERT_TRUE(game->Running()) << game->Errors();
        const long frames = game->ResidentKiBOf(FramesMemoryName());
        framesKiB.push_back(frames);
        restKiB.push_back(game->ResidentKiB() - frames);
        Image now = x.Capture(x.Root());
        still = now.pixels == last.pixels ? still + 1 : 0;
        longestStill = std::max(longestStill, still);
        last = std::move(now);
    });
    x.ReleaseAll();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(game->Errors().find("Wayland"), std::string::npos) << game->Errors();
    EXPECT_EQ(game->Errors().find("protocol error"), std::string::npos) << game->Errors();
    // Paused or dead the picture stands still, but Return comes often among the keys.
    EXPECT_LE(longestStill, 10) << "frames stopped changing";
    // A sample comes about once a second, but only every two or three under ThreadSanitizer,
    // where reading the whole screen is slow: ten samples to warm up, and a few after them.
    ASSERT_GT(restKiB.size(), 12u);
    const long restWarmedUp = restKiB[9];
    const long restHighest = *std::max_element(restKiB.begin() + 9, restKiB.end());
    const long framesHighest = *std::max_element(framesKiB.begin(), framesKiB.end());
    std::printf("frames %ld KiB at most; the rest %ld KiB after 10 samples, %ld KiB at most after that\n",
                framesHighest, restWarmedUp, restHighest);
    constexpr long kFrameKiB = 1280 * 720 * 4 / 1024;
    EXPECT_LE(framesHighest, 6 * kFrameKiB) << "more frame buffers than the cap";
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine, so there the rest grows by design.
    EXPECT_LE(restHighest - restWarmedUp, 2048) << "memory grew";
#endif

    ClickTheCloseButtonAndExpectQuit();
}

// GNOME's compositor, nested and compositing in software itself, holds more of the game's frames
// at a time than Weston, so the game makes more buffers, up to its cap.
class MutterTest : public WaylandTest {
protected:
    Compositor::Kind CompositorKind() const override { return Compositor::Kind::Mutter; }
};

TEST_F(MutterTest, DrawsTheCastAndReturnMovesThePlayer) {
    LaunchOnWayland({{"DISPLAY", std::nullopt}});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(DrawsInItsOwnBuffers(*game)) << game->Errors();
    ExpectTheCastOnBlack(x.Capture(x.Root()), left, top);
    ExpectReturnStartsTheRun();
    EXPECT_FALSE(HasSanitizerReport(game->Errors())) << game->Errors();
}

}  // namespace
