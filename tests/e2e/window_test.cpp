#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "engine/platform/sdl_version.h"
#include "tests/e2e/desktop.h"
#include "tests/e2e/game_window.h"

namespace {

TEST_F(GameWindowTest, OpensWithTheCastOnBlackAndQuitsWhenClosed) {
    Launch();
    EXPECT_EQ(x.Title(window), "Zarvex");
    EXPECT_EQ(x.Size(window), std::make_pair(1280, 720));

    ExpectTheCastOnBlack(x.CaptureUntil(window, ShowsTheCast, Deadline::In(5s)), 0, 0);

    x.Tap("Return");
    x.Tap("Escape");
    CloseAndExpectQuit();
    EXPECT_TRUE(game->Output().starts_with("Press RETURN to start\n")) << game->Output();
}

// With no window manager nothing keeps a copy of a covered window: once uncovered, the game at
// rest, which hands on no frame that shows nothing new, must still show its picture again.
TEST_F(GameWindowTest, AWindowMappedOverThePausedGameAndUnmappedLeavesTheCastWhole) {
    Launch();
    ASSERT_FALSE(x.HasWindowManager());
    ExpectTheCastOnBlack(x.CaptureUntil(window, ShowsTheCast, Deadline::In(5s)), 0, 0);
    const unsigned long cover = x.MapWindow(0, 0, 1920, 1080, true);
    const auto playerHidden = [](const Image& shown) { return BoundsOf(shown, kBlue).Empty(); };
    ASSERT_TRUE(playerHidden(x.CaptureUntil(x.Root(), playerHidden, Deadline::In(5s)))) << "the cover hides nothing";
    SleepFor(200ms);
    x.DestroyWindow(cover);
    const Rgb white{255, 255, 255};
    const Image uncovered = x.CaptureUntil(
        window, [&](const Image& shown) { return ShowsTheCast(shown) && BoundsOf(shown, white).Empty(); },
        Deadline::In(5s));
    ExpectTheCastOnBlack(uncovered, 0, 0);
    CloseAndExpectQuit();
}

TEST_F(GameWindowTest, CloseRightAtTheFirstMapIsNotLost) {
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        game.emplace(server.Display());
        window = x.WaitForWindow("Zarvex", Deadline::In(10s));
        ASSERT_NE(window, 0u) << game->Errors();
        CloseAndExpectQuit();
        EXPECT_FALSE(HasSanitizerReport(game->Errors())) << game->Errors();
        game.reset();
        // The closed window must be gone before the next run looks for one.
        ASSERT_TRUE(x.WaitForNoWindow("Zarvex", Deadline::In(5s)));
    }
}

TEST_F(GameWindowTest, SignalsEndItByTheirDefaultActionWithoutQuit) {
    const struct {
        int signal;
        std::optional<std::string> sdlSignalHandlers;
    } cases[] = {{SIGINT, std::nullopt}, {SIGTERM, std::nullopt}, {SIGHUP, std::nullopt},
                 {SIGINT, "0"},          {SIGTERM, "0"},          {SIGHUP, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.sdlSignalHandlers ? " with SDL_NO_SIGNAL_HANDLERS=0" : ""));
        Launch({{"SDL_NO_SIGNAL_HANDLERS", c.sdlSignalHandlers}});
        x.Tap("Return");
        SleepFor(100ms);
        game->Signal(c.signal);
        const auto status = game->WaitForExit(Deadline::In(5s));
        ASSERT_TRUE(status) << "still running after the signal";
        EXPECT_TRUE(WIFSIGNALED(*status)) << "wait status " << *status;
        EXPECT_EQ(WTERMSIG(*status), c.signal);
        EXPECT_EQ(game->Output().find("Quit"), std::string::npos) << game->Output();
        EXPECT_FALSE(HasSanitizerReport(game->Errors())) << game->Errors();
        game.reset();
    }
}

TEST(GameFailureTest, WithoutAUsableDisplayItExitsWithStatus2) {
    const XServer server;
    const TemporaryFolder emptyRuntime;
    const struct {
        const char* name;
        std::string display;
        Environment changes;
        const char* stderrText;
    } cases[] = {
        // SDL 2 falls back to a headless driver where it finds no display, and SDL 3 fails to
        // start; either way the report says that there is no display.
        {"unknown video driver", server.Display(), {{"SDL_VIDEODRIVER", "nonexistent"}}, "SDL_Init failed"},
        {"no DISPLAY", "", {{"DISPLAY", std::nullopt}}, "no display available"},
        {"unreachable display", ":999", {}, "no display available"},
        {"no compositor",
         "",
         {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", "zarvex-test-none"}, {"XDG_RUNTIME_DIR", emptyRuntime.Path()}},
         "no display available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess game(c.display, c.changes);
        const auto status = game.WaitForExit(Deadline::In(10s));
        ASSERT_TRUE(status) << "still running; stdout: " << game.Output();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "wait status " << *status;
        // The report is headed by the program's name: a missing display is told from SDL failing.
        EXPECT_NE(game.Errors().find(std::string("zarvex: ") + c.stderrText), std::string::npos) << game.Errors();
        EXPECT_FALSE(HasSanitizerReport(game.Errors())) << game.Errors();
    }
}

// Xlib's own handler would print its words and exit with status 1. The server may be lost as
// soon as SDL has connected to it: while the window is made, and at any time after.
TEST(GameFailureTest, LosingTheXServerEndsItWithStatus2AndAReport) {
    for (const bool whileTheWindowIsMade : {true, false}) {
        SCOPED_TRACE(whileTheWindowIsMade ? "lost while the window is made" : "lost after the first frame");
        XServer server;
        Environment changes;
        if (whileTheWindowIsMade) {
            changes = PreloadInTheGame(ZARVEX_LOSE_X_SERVER);
            changes.emplace("ZARVEX_TEST_KILL_X_SERVER", std::to_string(server.Pid()));
        }
        GameProcess game(server.Display(), changes);
        ASSERT_TRUE(game.WaitForOutput("Press RETURN to start\n", Deadline::In(10s))) << game.Errors();
        // While the window is made, the helper in the game kills the server.
        if (!whileTheWindowIsMade) {
            {
                // The test's own connection goes before the server: Xlib would end the test otherwise.
                XClient x(server.Display());
                const unsigned long window = x.WaitForWindow("Zarvex", Deadline::In(10s));
                ASSERT_NE(window, 0u) << game.Errors();
                ASSERT_TRUE(ShowsTheCast(x.CaptureUntil(window, ShowsTheCast, Deadline::In(5s)))) << game.Errors();
            }
            server.Kill();
        }
        const auto status = game.WaitForExit(Deadline::In(10s));
        ASSERT_TRUE(status) << "still running without its X server";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2)
            << "wait status " << *status << "; " << game.Errors();
        EXPECT_NE(game.Errors().find("zarvex: lost the X server: the connection to " + server.Display() + " broke ("),
                  std::string::npos)
            << game.Errors();
        EXPECT_FALSE(HasSanitizerReport(game.Errors())) << game.Errors();
    }
}

// Xlib's own handler, and SDL's in its place, would print their words and exit with status 1.
// Another client destroys the game's window, as any client may, and the game's next frame asks
// for what is not there. A server that is on its way out, as an XWayland is whose compositor has
// gone, refuses requests so before it closes the connection: that is a lost server.
TEST(GameFailureTest, ARequestTheXServerRefusesEndsItWithStatus2AndAReport) {
    for (const bool serverGoesAfter : {false, true}) {
        SCOPED_TRACE(serverGoesAfter ? "the server goes soon after" : "the server stays");
        XServer server;
        GameProcess game(server.Display(), {});
        ASSERT_TRUE(game.WaitForOutput("Press RETURN to start\n", Deadline::In(10s))) << game.Errors();
        {
            XClient x(server.Display());
            const unsigned long window = x.WaitForWindow("Zarvex", Deadline::In(10s));
            ASSERT_NE(window, 0u) << game.Errors();
            x.Focus(window);
            // A run on the move draws every frame.
            x.Tap("Return");
            x.Destroy(window);
        }
        if (serverGoesAfter) {
            SleepFor(300ms);
            server.Kill();
        }
        const auto status = game.WaitForExit(Deadline::In(10s));
        ASSERT_TRUE(status) << "still running without its window";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2)
            << "wait status " << *status << "; " << game.Errors();
        const std::string report = serverGoesAfter
                                       ? "zarvex: lost the X server: the connection to " + server.Display() + " broke ("
                                       : "zarvex: the X server at " + server.Display() + " refused a request: Bad";
        EXPECT_NE(game.Errors().find(report), std::string::npos) << game.Errors();
        EXPECT_FALSE(HasSanitizerReport(game.Errors())) << game.Errors();
    }
}

// SDL wakes its event loop, waiting on the render thread while another thread adds an event, with
// an event sent to the window; on a busy machine the server took one after the window was gone.
// Its refusal, read at SDL's next flush under the game's handler or in SDL_Quit under Xlib's own,
// would end the game with status 2, or its quit with status 1.
TEST(GameFailureTest, AnEventSentToTheWindowGoneLeavesTheQuitClean) {
    XServer server;
    GameProcess game(server.Display(), PreloadInTheGame(ZARVEX_SEND_TO_A_WINDOW_GONE));
    ASSERT_TRUE(game.WaitForOutput("Press RETURN to start\n", Deadline::In(10s))) << game.Errors();
    {
        XClient x(server.Display());
        const unsigned long window = x.WaitForWindow("Zarvex", Deadline::In(10s));
        ASSERT_NE(window, 0u) << game.Errors();
        x.Close(window);
    }
    const auto status = game.WaitForExit(Deadline::In(10s));
    ASSERT_TRUE(status) << "still running after its window was closed";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "; " << game.Errors();
    EXPECT_TRUE(game.Output().ends_with("Quit\n")) << game.Output();
    EXPECT_FALSE(HasSanitizerReport(game.Errors())) << game.Errors();
}

// Weston with no input devices at all, as a kiosk with only a game controller plugged in: its
// headless backend announces no seat.
class SeatlessCompositor {
public:
    SeatlessCompositor()
        : weston({"weston", "--backend=headless-backend.so", "--socket=zarvex-test", "--idle-time=0"},
                 {{"XDG_RUNTIME_DIR", runtime.Path()}, {"WAYLAND_DISPLAY", std::nullopt}, {"DISPLAY", std::nullopt}}) {
        WaitForSocket(runtime.Path() + "/zarvex-test", weston, Deadline::In(20s), "weston");
    }
    Environment ClientEnvironment() const {
        return {{"XDG_RUNTIME_DIR", runtime.Path()}, {"WAYLAND_DISPLAY", "zarvex-test"}};
    }

private:
    TemporaryFolder runtime;
    HelperProcess weston;
};

// SDL 2 before 2.30 dies in SDL_Init on Wayland without a seat. There the game takes X11 where an
// X server answers, as every SDL 2 does, and otherwise ends with status 2 and the reason; an SDL
// without the fault plays on the compositor, where a controller could steer, and SDL 3, which
// prefers Wayland, does so with an X server beside it too.
TEST(GameFailureTest, ACompositorWithoutASeatNeverCrashesIt) {
    const XServer server;
    const SeatlessCompositor compositor;
    const bool sdlWouldCrash = SdlWaylandCrashesWithoutASeat();
    const struct {
        const char* name;
        std::string display;
        Environment changes;
        bool playsOnX11;
    } cases[] = {
        {"an X server beside it", server.Display(), {}, !RunsOnSdl3()},
        {"no X server", "", {{"DISPLAY", std::nullopt}}, false},
        {"Wayland asked for", server.Display(), {{"SDL_VIDEODRIVER", "wayland"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Environment changes = c.changes;
        for (const auto& [name, value] : compositor.ClientEnvironment()) changes.emplace(name, value);
        GameProcess game(c.display, changes);
        if (c.playsOnX11) {
            XClient x(server.Display());
            EXPECT_NE(x.WaitForWindow("Zarvex", Deadline::In(10s)), 0u) << "no window on X11; " << game.Errors();
        } else if (sdlWouldCrash) {
            const auto status = game.WaitForExit(Deadline::In(10s));
            ASSERT_TRUE(status) << "still running; stdout: " << game.Output();
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << "wait status " << *status;
            EXPECT_NE(game.Errors().find("zarvex: the Wayland compositor has no input seat"), std::string::npos)
                << game.Errors();
        } else {
            // Its own buffers are made once the compositor has configured the window.
            const Deadline deadline = Deadline::In(10s);
            while (game.Running() && !DrawsInItsOwnBuffers(game) && !deadline.Passed()) SleepFor(20ms);
            EXPECT_TRUE(game.Running()) << "ended; stderr: " << game.Errors();
        }
        if (game.Running()) game.Signal(SIGTERM);
        const auto status = game.WaitForExit(Deadline::In(10s));
        ASSERT_TRUE(status);
        EXPECT_FALSE(WIFSIGNALED(*status) && WTERMSIG(*status) != SIGTERM) << "wait status " << *status;
        EXPECT_FALSE(HasSanitizerReport(game.Errors())) << game.Errors();
    }
}

TEST(GameFailureTest, AHeadlessDriverAskedForByNameIsHonoured) {
    GameProcess game("", {{"DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", "offscreen"}});
    ASSERT_TRUE(game.WaitForOutput("Press RETURN to start\n", Deadline::In(10s))) << game.Errors();
    SleepFor(500ms);
    EXPECT_TRUE(game.Running()) << game.Errors();
    game.Signal(SIGTERM);
    const auto status = game.WaitForExit(Deadline::In(5s));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
}

}  // namespace
