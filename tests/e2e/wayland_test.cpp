#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/random_keys.h"

namespace {

// The game as a Wayland client of the compositor.
class WaylandTest : public DesktopTest {
protected:
    void ExpectSigtermEndsItWithoutQuit() {
        game->Signal(SIGTERM);
        const auto status = game->WaitForExit(Deadline::In(5s));
        ASSERT_TRUE(status) << "still running after SIGTERM";
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
        EXPECT_EQ(game->Output().find("Quit"), std::string::npos) << game->Output();
    }
};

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

TEST_F(WaylandTest, ReturnStartsTheRunTheDownArrowSteersAndSigtermEndsItWithoutQuit) {
    LaunchOnWayland({{"DISPLAY", std::nullopt}});
    EXPECT_TRUE(DrawsInItsOwnBuffers(*game)) << game->Errors();
    ExpectReturnStartsTheRun();
    ExpectTheDownArrowSteersDown();

    ExpectSigtermEndsItWithoutQuit();
}

// The title bar and border that libdecor draws are subsurfaces of SDL's surface, and take their
// new state, their input region among it, only with a commit of that surface. A border whose
// input region was never applied covers the field, and a click there takes the keyboard away.
TEST_F(WaylandTest, AClickOnTheFieldLeavesTheRunGoingAndTheKeyboardWithTheGame) {
    for (const char* ownBuffers : {"1", "0"}) {
        SCOPED_TRACE(std::string("ZARVEX_WAYLAND_SHM=") + ownBuffers);
        LaunchOnWayland({{"DISPLAY", std::nullopt}, {"ZARVEX_WAYLAND_SHM", ownBuffers}});
        ExpectReturnStartsTheRun();
        x.Click(left + 640, top + 400);
        ExpectTheDownArrowSteersDown();
        ExpectSigtermEndsItWithoutQuit();
        if (HasFailure()) return;
        // A compositor may show the last picture of a window a little after its client has gone.
        x.CaptureUntil(x.Root(), [](const Image& shown) { return BoundsOf(shown, kBlue).Empty(); }, Deadline::In(5s));
    }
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
    // The run's frames come at the compositor's pace, which a busy machine slows.
    const int moving = CountUntilAtLeast([&] { return FramesHandedOn(game->Errors()); }, settled + 5, Deadline::In(5s));
    EXPECT_GE(moving, settled + 5) << "too few frames for a player on the move";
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
        ExpectAWholeFrame(now, left, top, 1280, "a picture of the desktop");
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
#if !defined(ZARVEX_BUILT_WITH_ADDRESS_SANITIZER) && !defined(ZARVEX_BUILT_WITH_THREAD_SANITIZER)
    // Under a sanitizer the rest holds the runtime's own memory, which grows by design:
    // AddressSanitizer's quarantine of freed memory, and ThreadSanitizer's records and shadows,
    // from 84 KiB to 2 MiB in a minute where the game's heap grew by some 100 KiB. The plain build
    // checks the game's own.
    EXPECT_LE(restHighest - restWarmedUp, 2048) << "memory grew";
#endif

    ClickTheCloseButtonAndExpectQuit();
}

// The compositor killed under the game, on each compositor, with the game's own buffers and with
// SDL's window surface: SDL hands the broken connection on as a quit event, and the game must not
// take it for the player's.
class CompositorLostTest : public WaylandTest,
                           public ::testing::WithParamInterface<std::tuple<Compositor::Kind, bool>> {
protected:
    Compositor::Kind CompositorKind() const override { return std::get<0>(GetParam()); }
    void SetUp() override {
        if (!Compositor::Installed(CompositorKind())) {
            GTEST_SKIP() << "this machine has no " << ::testing::PrintToString(CompositorKind());
        }
        WaylandTest::SetUp();
    }
};

TEST_P(CompositorLostTest, TheCompositorGoingAwayEndsItWithStatus2AndTheReasonAndNoQuit) {
    Environment changes{{"DISPLAY", std::nullopt}, {"ZARVEX_WAYLAND_SHM", std::get<1>(GetParam()) ? "1" : "0"}};
#if defined(ZARVEX_BUILT_WITH_THREAD_SANITIZER)
    // GTK's _exit (below) ends the process with threads that SDL 3 has finished but not joined.
    AddSanitizerOption(changes, "TSAN_OPTIONS", "report_thread_leaks=0");
#endif
    LaunchOnWayland(changes);
    ASSERT_FALSE(HasFatalFailure());
    compositor->Kill();
    const auto status = game->WaitForExit(Deadline::In(10s));
    ASSERT_TRUE(status) << "still running without its compositor; " << game->Errors() << game->Stacks();
    EXPECT_EQ(game->Output().find("Quit"), std::string::npos) << game->Output();
    // Where libdecor draws the title bar through GTK (Debian 13 and later, on a compositor that
    // leaves decorations to its clients), GTK holds a connection to the compositor of its own,
    // and ends the process with _exit(1) where its main loop, run inside SDL's event pump, finds
    // that broken before the game's watch of its own has ended the game: "Gdk-Message: ... Lost
    // connection to Wayland compositor.", "Error reading events from display: Broken pipe", or
    // their like for a dispatch or a flush. Rare, since the watch waits in the socket.
    const std::string errors = game->Errors();
    const size_t gtkSaid = errors.find("Gdk-Message");
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 1 && gtkSaid != std::string::npos &&
        (errors.find("display", gtkSaid) != std::string::npos ||
         errors.find("Lost connection to Wayland compositor", gtkSaid) != std::string::npos)) {
        std::printf("GTK ended the game for its own lost connection\n");
        return;
    }
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "wait status " << *status << "; " << game->Errors();
    EXPECT_NE(game->Errors().find("zarvex: lost the Wayland compositor: "), std::string::npos) << game->Errors();
}

INSTANTIATE_TEST_SUITE_P(Compositors, CompositorLostTest,
                         ::testing::Combine(::testing::Values(Compositor::Kind::Weston, Compositor::Kind::Labwc,
                                                              Compositor::Kind::Mutter),
                                            // Xlib's Bool macro, in the same compile, hides ::testing::Bool.
                                            ::testing::Values(false, true)),
                         [](const auto& test) {
                             return ::testing::PrintToString(std::get<0>(test.param)) +
                                    (std::get<1>(test.param) ? "OwnBuffers" : "SdlsSurface");
                         });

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

// labwc, the wlroots compositor of Raspberry Pi OS's desktop. Debian 13 has it, Debian 12 not. It
// draws the title bar itself, for a client that lets it, as libdecor does.
class LabwcTest : public WaylandTest {
protected:
    void SetUp() override {
        if (!Compositor::Installed(Compositor::Kind::Labwc)) GTEST_SKIP() << "labwc is not installed";
        WaylandTest::SetUp();
    }
    Compositor::Kind CompositorKind() const override { return Compositor::Kind::Labwc; }
};

TEST_F(LabwcTest, DrawsTheCastReturnMovesThePlayerAndTheCloseButtonQuits) {
    LaunchOnWayland({{"DISPLAY", std::nullopt}});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(DrawsInItsOwnBuffers(*game)) << game->Errors();
    ExpectTheCastOnBlack(x.Capture(x.Root()), left, top);
    ExpectReturnStartsTheRun();
    ClickTheCloseButtonAndExpectQuit();
}

TEST_F(LabwcTest, SigtermEndsItWithoutQuit) {
    LaunchOnWayland({{"DISPLAY", std::nullopt}});
    ASSERT_FALSE(HasFatalFailure());
    ExpectSigtermEndsItWithoutQuit();
}

}  // namespace
