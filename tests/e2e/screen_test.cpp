#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/e2e/game_window.h"

// The game's window on screens of the sizes players have, under Openbox, which keeps windows out
// of a panel's strut, and what F11, Alt+Return and the window manager's resizing make of it.

namespace {

struct Screen {
    const char* name;
    const char* xvfb;
    int panel;           // a panel's height at the top, or 0
    int expectedWidth;   // the window's, at most
};

class ScreenTest : public GameWindowTest, public ::testing::WithParamInterface<Screen> {
protected:
    ScreenTest() : GameWindowTest(GetParam().xvfb) {}
    void SetUp() override {
        if (GetParam().panel == 0) return;
        x.MapPanel(GetParam().panel);
        const Deadline deadline = Deadline::In(10s);
        const int screenHeight = x.Size(x.Root()).second;
        while (x.WorkAreaHeight() != screenHeight - GetParam().panel && !deadline.Passed()) SleepFor(10ms);
        ASSERT_EQ(x.WorkAreaHeight(), screenHeight - GetParam().panel) << "Openbox did not take the panel's strut";
    }

    WindowManager manager{server.Display()};
};

// A window whose borders did not leave room for the field's exact shape has the field as wide
// as its height allows.
int FieldWidthIn(std::pair<int, int> window) { return std::min(window.first, window.second * 1280 / 720); }

TEST_P(ScreenTest, TheWindowFitsTheScreenWithTheWholeFieldOnIt) {
    Launch();
    // SDL 3 may size the window again once the window manager has framed it, after it shows:
    // the screen is read once a frame at the window's size of the moment is on it.
    std::pair<int, int> size;
    Image screen;
    const Deadline deadline = Deadline::In(10s);
    const auto showsTheFieldAtItsSize = [&](const Image& shown) {
        const Bounds player = BoundsOf(shown, kBlue);
        const Bounds chaser = BoundsOf(shown, kOrange);
        return !player.Empty() && !chaser.Empty() && std::abs(chaser.right + 1 - player.left - FieldWidthIn(size)) <= 1;
    };
    do {
        size = x.Size(window);
        screen = x.Capture(x.Root());
    } while (!showsTheFieldAtItsSize(screen) && !deadline.Passed());
    const auto [width, height] = size;
    SCOPED_TRACE("a window of " + std::to_string(width) + " by " + std::to_string(height));
    EXPECT_LE(width, GetParam().expectedWidth);
    EXPECT_GE(width, GetParam().expectedWidth * 8 / 10) << "much smaller than the screen allows";
    EXPECT_NEAR(width * 9, height * 16, 16) << "not the field's shape";
    // Frame and all, the window is on the screen and clear of the panel.
    ExpectTheFieldAtTheStart(screen, FieldWidthIn(size), "the screen");
    const Bounds player = BoundsOf(screen, kBlue);
    const Bounds chaser = BoundsOf(screen, kOrange);
    EXPECT_GE(player.top, GetParam().panel) << "under the panel";
    EXPECT_LT(chaser.bottom, screen.height);
    EXPECT_LT(chaser.right, screen.width);
    CloseAndExpectQuit();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenTest,
    ::testing::Values(Screen{"Laptop1366x768WithAPanel", "1366x768x24", 32, 1280},
                      Screen{"TouchDisplay800x480", "800x480x24", 0, 800},
                      Screen{"SteamDeck1280x800", "1280x800x24", 0, 1280},
                      Screen{"FullHd1920x1080", "1920x1080x24", 0, 1280}),
    [](const ::testing::TestParamInfo<Screen>& screen) { return std::string(screen.param.name); });

class FullscreenTest : public GameWindowTest {
protected:
    // Waits until the window has this size, and a frame at it shows the player and the chaser
    // whole: a picture read while the game puts a frame on the window holds only part of it.
    Image WaitForSize(int width, int height, const std::string& where) {
        const Deadline deadline = Deadline::In(10s);
        while (x.Size(window) != std::make_pair(width, height) && !deadline.Passed()) SleepFor(10ms);
        EXPECT_EQ(x.Size(window), std::make_pair(width, height)) << where;
        const auto whole = [&](const Bounds& square) {
            return !square.Empty() && std::abs(square.right - square.left + 1 - width / 64) <= 1 &&
                   square.count == (square.right - square.left + 1) * (square.bottom - square.top + 1);
        };
        const auto ready = [&](const Image& shown) {
            return shown.width == width && whole(BoundsOf(shown, kBlue)) && whole(BoundsOf(shown, kOrange));
        };
        for (;;) {
            // Read again where the window manager changed the window as it was read, as it did
            // once with SDL 2.0.18.
            const Image shown = x.CaptureIfReadable(window);
            if (ready(shown) || deadline.Passed()) return shown;
            SleepFor(20ms);
        }
    }
    void AltReturn() {
        x.Press("Alt_L");
        SleepFor(50ms);
        x.Tap("Return");
        x.Release("Alt_L");
    }

    WindowManager manager{server.Display()};
    TemporaryFolder state;
};

TEST_F(FullscreenTest, F11AndAltReturnToggleItBothWaysAndTheWindowAsItWasComesBackAtTheNextStart) {
    Launch({{"XDG_STATE_HOME", state.Path()}});
    ExpectTheFieldAtTheStart(WaitForSize(1280, 720, "a window"), 1280, "a window");

    // Alt+Return goes fullscreen, and its Return does not start the run.
    AltReturn();
    ExpectTheFieldAtTheStart(WaitForSize(1920, 1080, "Alt+Return, fullscreen at 1.5"), 1920, "Alt+Return, fullscreen at 1.5");
    const Bounds still = BoundsOf(x.Capture(window), kBlue);
    SleepFor(300ms);
    EXPECT_EQ(BoundsOf(x.Capture(window), kBlue).left, still.left) << "Alt+Return's Return started a run";
    AltReturn();
    ExpectTheFieldAtTheStart(WaitForSize(1280, 720, "Alt+Return, back"), 1280, "Alt+Return, back");

    // F11 held long enough for the server to repeat it toggles once.
    x.Press("F11");
    SleepFor(900ms);
    x.Release("F11");
    ExpectTheFieldAtTheStart(WaitForSize(1920, 1080, "F11 held"), 1920, "F11 held");

    // A run going on before F11 goes on after it.
    x.Tap("Return");
    x.Tap("F11");
    const Image back = WaitForSize(1280, 720, "F11, back");
    ExpectTheFieldAt(back, 1280, "F11, back");
    const Bounds before = BoundsOf(back, kBlue);
    const Image later = x.CaptureUntil(
        window, [&](const Image& shown) { return BoundsOf(shown, kBlue).left > before.left + 12; }, Deadline::In(3s));
    EXPECT_GT(BoundsOf(later, kBlue).left, before.left + 12) << "the run stopped with the change of fullscreen";

    // Left fullscreen, then closed: the next start opens fullscreen, and F11 gives back the window.
    x.Tap("Escape");
    x.Tap("F11");
    WaitForSize(1920, 1080, "F11 before closing");
    CloseAndExpectQuit();
    std::ifstream saved(state.Path() + "/zarvex/window");
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_EQ(text.str(), "width 1280\nheight 720\nfullscreen 1\nmuted 0\n");

    Launch({{"XDG_STATE_HOME", state.Path()}});
    ExpectTheFieldAtTheStart(WaitForSize(1920, 1080, "the next start"), 1920, "the next start");
    x.Tap("F11");
    ExpectTheFieldAtTheStart(WaitForSize(1280, 720, "the next start, F11"), 1280, "the next start, F11");
    CloseAndExpectQuit();
}

TEST_F(FullscreenTest, AWindowResizedByTheWindowManagerHasTheFieldFollowAtOnceWithItsEdgeMarked) {
    Launch();
    WaitForSize(1280, 720, "a window");
    x.Resize(window, 960, 540);
    ExpectTheFieldAtTheStart(WaitForSize(960, 540, "960 by 540"), 960, "960 by 540");
    // Wider than the field: bars on either side.
    x.Resize(window, 1000, 540);
    const Image barred = x.CaptureUntil(
        window, [](const Image& shown) { return shown.width == 1000 && BoundsOf(shown, kBlue).left == 20; },
        Deadline::In(10s));
    ExpectTheFieldAtTheStart(barred, 960, "1000 by 540");
    EXPECT_EQ(BoundsOf(barred, kBlue).left, 20) << "not centred";
    // A dim line in each bar along the field's edge, and the rest of the bars black.
    int edge = 0;
    int black = 0;
    for (int y = 0; y < 540; ++y) {
        edge += (barred.At(19, y) == Rgb{64, 64, 64}) + (barred.At(980, y) == Rgb{64, 64, 64});
        for (int column = 0; column < 19; ++column) {
            black += (barred.At(column, y) == kBlack) + (barred.At(999 - column, y) == kBlack);
        }
    }
    EXPECT_EQ(edge, 2 * 540) << "the field's edge is not marked beside it";
    EXPECT_EQ(black, 2 * 19 * 540) << "the bars are not black beyond the edge";
    CloseAndExpectQuit();
}

}  // namespace
