#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>

#include "tests/e2e/desktop.h"

namespace {

// The game as an X client of the compositor's XWayland: the way SDL 2 runs on a Wayland session
// of GNOME or KDE Plasma, which sets DISPLAY beside WAYLAND_DISPLAY. SDL 3 prefers Wayland there;
// SDL_VIDEODRIVER=x11, a player's way to choose X11, keeps every SDL on XWayland here. The
// compositor draws the window's frame and title bar itself, as an X window manager.
class XwaylandTest : public DesktopTest, public ::testing::WithParamInterface<Compositor::Kind> {
protected:
    void SetUp() override {
        if (!Compositor::Installed(GetParam())) GTEST_SKIP() << "the compositor is not installed";
        DesktopTest::SetUp();
    }
    Compositor::Kind CompositorKind() const override { return GetParam(); }
    Compositor::Xwayland Xwayland() const override { return Compositor::Xwayland::On; }
    // The compositor's window manager gives a new window the focus in its own time, and mutter on
    // a busy machine now and then gives it none: the server's focus then stays with the window
    // under the pointer, which is not the game's, and keys never reach it. So the game's window is
    // waited for as the active one with the focus, and where the window manager has not made it
    // so, it is activated as a task bar does.
    void LaunchOnXwayland() {
        Environment changes = compositor->XwaylandClientEnvironment();
        changes.emplace("SDL_VIDEODRIVER", "x11");
        LaunchOnDesktop(changes);
        if (HasFatalFailure()) return;
        XClient xwayland = OnXwayland();
        const unsigned long gameWindow = GameWindowOn(xwayland);
        ASSERT_NE(gameWindow, 0u) << "no X window of the game's on XWayland";
        const auto focused = [&] {
            return xwayland.ActiveWindow() == gameWindow && xwayland.Focused() == gameWindow;
        };
        for (const Deadline deadline = Deadline::In(3s); !focused() && !deadline.Passed();) SleepFor(10ms);
        if (focused()) return;
        std::printf("the window manager left the game's window without the focus; it is activated\n");
        xwayland.Activate(gameWindow);
        for (const Deadline deadline = Deadline::In(10s); !focused() && !deadline.Passed();) SleepFor(10ms);
        ASSERT_TRUE(focused()) << "the game's window never got the focus";
    }

    // A client of the test's own on the XWayland server, where the game's window is.
    XClient OnXwayland() const {
        const Environment xwayland = compositor->XwaylandClientEnvironment();
        return XClient(*xwayland.at("DISPLAY"), xwayland.at("XAUTHORITY"));
    }

    // The game's own window there, or 0. Mutter frames it in a window of the same title.
    unsigned long GameWindowOn(XClient& xwayland) const {
        unsigned long found = xwayland.WaitForWindow("Zarvex", Deadline::In(10s));
        for (bool framed = found != 0; framed;) {
            framed = false;
            for (const unsigned long child : xwayland.Children(found)) {
                if (xwayland.Title(child) != "Zarvex") continue;
                found = child;
                framed = true;
                break;
            }
        }
        return found;
    }

    // Closes the window as its title bar's close button does and expects the game to quit. On
    // mutter and labwc the button is clicked. Weston 10's frames for X windows now and then ignore
    // every click on their close button for as long as the window lives, and always while its
    // client draws nothing (an idle xmessage's too); there the test sends what the button sends,
    // the window manager's WM_DELETE_WINDOW.
    void CloseByTheTitleBarAndExpectQuit() {
        if (GetParam() != Compositor::Kind::Weston) {
            ClickTheCloseButtonAndExpectQuit();
            return;
        }
        XClient xwayland = OnXwayland();
        const unsigned long gameWindow = GameWindowOn(xwayland);
        ASSERT_NE(gameWindow, 0u);
        xwayland.Close(gameWindow);
        ExpectQuit();
    }
};

TEST_P(XwaylandTest, DrawsTheCastTheKeysSteerAndClosingTheWindowQuits) {
    LaunchOnXwayland();
    ASSERT_FALSE(HasFatalFailure());
    {
        XClient xwayland = OnXwayland();
        EXPECT_NE(GameWindowOn(xwayland), 0u) << "no X window of the game's on XWayland";
    }
    EXPECT_FALSE(DrawsInItsOwnBuffers(*game)) << "the game drew for Wayland";
    ExpectTheCastOnBlack(x.Capture(x.Root()), left, top);

    // S held from before the start turns the run down after its first tick, well clear of
    // the chaser, which a run left going right along the top meets within seconds: a busy machine
    // can take that long between two keys.
    SleepFor(300ms);
    EXPECT_EQ(PlayerOnTheDesktop().left, left) << "moved before Return";
    x.Press("s");
    x.Tap("Return");
    const Image down = x.CaptureUntil(
        x.Root(), [&](const Image& shown) { return BoundsOf(shown, kBlue).top >= top + 60; }, Deadline::In(5s));
    x.Release("s");
    const Bounds player = BoundsOf(down, kBlue);
    if (player.top < top + 60) {
        // A picture a second later tells a run that went slowly, or whose pictures came slowly,
        // from one that stopped (a pause by a focus loss shows its words).
        SleepFor(1s);
        const Image later = x.Capture(x.Root());
        ADD_FAILURE() << "Return did not start the run, or S did not steer it down: the player's top at "
                      << player.top << " where " << top + 60 << " was due, and at "
                      << BoundsOf(later, kBlue).top << " a second later (the pictures: "
                      << SavedForTheReport(down, "due") << ", " << SavedForTheReport(later, "later") << ")\n"
                      << game->Output();
    }
    // The first tick moves the way a fresh run goes, right, and then turns.
    EXPECT_EQ(player.left, left + 6) << "the run did not turn down after its first tick";

    CloseByTheTitleBarAndExpectQuit();
}

// At rest the game puts no frame on its window, so XWayland has nothing to hand the compositor
// and the compositor nothing to repaint; once the run starts, frames come again.
TEST_P(XwaylandTest, PausedItHandsOnNoFramesAndAfterReturnTheyComeAgain) {
    LaunchOnXwayland();
    ASSERT_FALSE(HasFatalFailure());
    XClient xwayland = OnXwayland();
    const unsigned long gameWindow = GameWindowOn(xwayland);
    ASSERT_NE(gameWindow, 0u);
    xwayland.WatchDrawing(gameWindow);
    // Whatever the window's set-up and the focus asked for has been shown by now.
    SleepFor(1s);
    const int settled = xwayland.DrawingReports();
    SleepFor(2s);
    EXPECT_EQ(xwayland.DrawingReports(), settled) << "frames put on the window while paused";

    ExpectReturnStartsTheRun();
    // The run's frames come at the compositor's pace, which a busy machine slows.
    const int moving = CountUntilAtLeast([&] { return xwayland.DrawingReports(); }, settled + 5, Deadline::In(5s));
    EXPECT_GE(moving, settled + 5) << "too few frames for a player on the move";
    CloseByTheTitleBarAndExpectQuit();
}

TEST_P(XwaylandTest, TheCompositorGoingAwayEndsItWithStatus2AndTheLostXServerReport) {
    LaunchOnXwayland();
    ASSERT_FALSE(HasFatalFailure());
    const std::string display = *compositor->XwaylandClientEnvironment().at("DISPLAY");
    compositor->Kill();
    const auto status = game->WaitForExit(Deadline::In(10s));
    ASSERT_TRUE(status) << "still running without its compositor";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "wait status " << *status << "; " << game->Errors();
    EXPECT_NE(game->Errors().find("zarvex: lost the X server: the connection to " + display + " broke ("),
              std::string::npos)
        << game->Errors();
}

INSTANTIATE_TEST_SUITE_P(Compositors, XwaylandTest,
                         ::testing::Values(Compositor::Kind::Weston, Compositor::Kind::Mutter, Compositor::Kind::Labwc),
                         ::testing::PrintToStringParamName());

}  // namespace
