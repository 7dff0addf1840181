#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/sdl_version.h"
#include "tests/e2e/desktop.h"

// The game as a Wayland client on outputs of the sizes and scales players have, read off the
// compositor's output window: Weston, labwc and mutter.

namespace {

class WaylandScreenTest : public DesktopTest, public ::testing::WithParamInterface<Compositor::Kind> {
protected:
    // Room for the window of a 3200 by 1800 output.
    WaylandScreenTest() : DesktopTest("3200x1800x24") {}

    // The compositor starts in each case, with the output that case needs.
    void SetUp() override {
        if (!Compositor::Installed(GetParam())) GTEST_SKIP() << "this machine has no " << ::testing::PrintToString(GetParam());
    }

    // Skips the case where the compositor cannot have that output here.
    void StartCompositor(CompositorOutput output) {
        if (!Compositor::SetsItsOutput(GetParam())) {
            GTEST_SKIP() << "this mutter's development kit shows its monitor below a header bar, at a size of its own";
        }
        compositor.emplace(server.Display(), GetParam(), Compositor::Xwayland::Off, output);
    }

    // Starts the game on the compositor with `arguments`, with the keyboard at its output and the
    // pointer at `pointer` on it, where its cursor hides nothing that the case checks. (Mutter
    // draws the cursor at the output's top left corner while the pointer is off the output.)
    void LaunchWith(const std::vector<std::string>& arguments, std::pair<int, int> pointer) {
        StartAndWaitForThePrompt(AsWaylandClient({{"DISPLAY", std::nullopt}}), arguments);
        if (HasFatalFailure()) return;
        x.Focus(compositor->OutputWindow());
        x.MovePointer(pointer.first, pointer.second);
    }

    // The output's picture once it shows the field at the start of a run, its width (from the
    // player's left edge to the chaser's right edge) between the two; the last picture at the
    // deadline.
    Image WaitForTheField(int narrowest, int widest) {
        return x.CaptureUntil(
            compositor->OutputWindow(),
            [&](const Image& shown) {
                const int width = FieldWidthOn(shown);
                return width >= narrowest && width <= widest;
            },
            Deadline::In(20s));
    }

    static int FieldWidthOn(const Image& shown) {
        const Bounds player = BoundsOf(shown, kBlue);
        const Bounds chaser = BoundsOf(shown, kOrange);
        return player.Empty() || chaser.Empty() ? 0 : chaser.right + 1 - player.left;
    }
};

TEST_P(WaylandScreenTest, OnAn800By480OutputTheWindowFitsWithTheWholeFieldOnIt) {
    StartCompositor({800, 480, 1});
    if (IsSkipped()) return;
    // Over the title bar, far from the field's squares.
    LaunchWith({}, {790, 10});
    const Image shown = WaitForTheField(800 * 7 / 10, 800);
    const int width = FieldWidthOn(shown);
    ASSERT_GE(width, 800 * 7 / 10) << "no field, or much smaller than the output allows, on the output";
    ExpectTheFieldAtTheStart(shown, width, "an 800 by 480 output");
    EXPECT_LT(BoundsOf(shown, kOrange).bottom, 480) << "the field's bottom is off the output";
}

TEST_P(WaylandScreenTest, F11FillsTheOutputWithTheFieldAndGivesTheWindowBack) {
    StartCompositor({1600, 900, 1});
    if (IsSkipped()) return;
    // Between the squares at the bottom edge, in a window and in fullscreen.
    LaunchWith({}, {800, 895});
    ExpectTheFieldAtTheStart(WaitForTheField(1280, 1280), 1280, "a window");

    x.Tap("F11");
    const Image full = WaitForTheField(1600, 1600);
    ExpectTheFieldAtTheStart(full, 1600, "fullscreen");
    EXPECT_EQ(BoundsOf(full, kBlue).left, 0);
    EXPECT_EQ(BoundsOf(full, kBlue).top, 0);
    EXPECT_EQ(BoundsOf(full, kOrange).bottom, 899) << "not the whole output";

    x.Tap("F11");
    ExpectTheFieldAtTheStart(WaitForTheField(1280, 1280), 1280, "the window back");
}

TEST_P(WaylandScreenTest, OnAScale2OutputTheFieldIsDrawnAtTheOutputsPixels) {
    if (RunsOnSdl3()) GTEST_SKIP() << "SDL 3 under sdl2-compat: the window is not high-DPI there";
    StartCompositor({1600, 900, 2});
    if (IsSkipped()) return;
    // In the output's lower right corner, away from the window.
    LaunchWith({}, {3190, 1790});
    // The 1280 by 720 window has 2560 by 1440 pixels. A frame of 1280 by 720 pixels that the
    // compositor stretched would have the disc's rows in pairs, and every edge on an even pixel.
    const Image shown = WaitForTheField(2560, 2560);
    const Bounds player = BoundsOf(shown, kBlue);
    ASSERT_FALSE(player.Empty()) << "no player on the output";
    ExpectTheCastOnBlack(shown, player.left, player.top, 2);
}

INSTANTIATE_TEST_SUITE_P(Compositors, WaylandScreenTest,
                         ::testing::Values(Compositor::Kind::Weston, Compositor::Kind::Labwc, Compositor::Kind::Mutter),
                         ::testing::PrintToStringParamName());

// A scale-2 output beside a scale-1 one on Weston, as a 4K laptop panel at 200 % beside a 4K
// monitor at 100 %. The 1280 by 720 window, across both, is drawn at scale 2: 2560 by 1440
// pixels. Made fullscreen on the 2560 by 1440 output at scale 1, it keeps that size in pixels
// and changes its scale, and the field must fill that output.
class MixedScaleTest : public DesktopTest {
protected:
    // Room for a 1600 by 900 output at scale 2 beside a 2560 by 1440 one.
    MixedScaleTest() : DesktopTest("5760x1800x24") {}
    void SetUp() override {
        compositor.emplace(server.Display(), CompositorOutput{1600, 900, 2}, CompositorOutput{2560, 1440, 1});
    }

    // Whether `shown`, an output's picture, is filled by the field at the start of a run.
    static bool FilledByTheField(const Image& shown) {
        const Bounds player = BoundsOf(shown, kBlue);
        const Bounds chaser = BoundsOf(shown, kOrange);
        return !player.Empty() && !chaser.Empty() && player.left == 0 && player.top == 0 &&
               chaser.right == shown.width - 1 && chaser.bottom == shown.height - 1;
    }
};

TEST_F(MixedScaleTest, FullscreenOnAnOutputOfAnotherScaleAtTheSamePixelSizeTheFieldFillsIt) {
    if (RunsOnSdl3()) GTEST_SKIP() << "SDL 3 under sdl2-compat: the window is not high-DPI there";
    const unsigned long first = compositor->OutputWindow();
    const unsigned long second = compositor->SecondOutputWindow();
    for (const char* ownBuffers : {"1", "0"}) {
        SCOPED_TRACE(std::string("ZARVEX_WAYLAND_SHM=") + ownBuffers);
        StartAndWaitForThePrompt(AsWaylandClient({{"DISPLAY", std::nullopt}, {"ZARVEX_WAYLAND_SHM", ownBuffers}}));
        ASSERT_FALSE(HasFatalFailure());
        const auto castShown = [](const Image& shown) {
            return !BoundsOf(shown, kBlue).Empty() && !BoundsOf(shown, kOrange).Empty();
        };
        const Bounds player = BoundsOf(x.CaptureUntil(first, castShown, Deadline::In(20s)), kBlue);
        ASSERT_FALSE(player.Empty()) << "the field is not on the first output";

        // Weston puts the window wholly on the first output, 1600 points wide. Dragged by its
        // title bar, just above the field, 500 points to the right, its right part lies on the
        // second. The first output's window on the X server has two pixels a point. On a busy
        // machine the game takes the press on its title bar late: the drag holds the button
        // after its first step, 50 points, until the window has followed. A drag that still
        // moved nothing is made again, up to three times, and each repeat is reported.
        const std::pair<int, int> onTheBar{player.left + 600, player.top - 20};
        const auto chaserShown = [](const Image& shown) { return !BoundsOf(shown, kOrange).Empty(); };
        const auto followed = [&] {
            const Bounds now = BoundsOf(x.CaptureIfReadable(first), kBlue);
            return !now.Empty() && now.left >= player.left + 50;
        };
        bool moved = false;
        for (int drag = 1; drag <= 3 && !moved; ++drag) {
            x.Drag(onTheBar, {onTheBar.first + 1000, onTheBar.second}, followed, Deadline::In(10s));
            moved = chaserShown(x.CaptureUntil(second, chaserShown, Deadline::In(10s)));
            if (!moved) std::printf("the window was still on the first output 10 s after drag %d\n", drag);
        }
        ASSERT_TRUE(moved) << "the window did not come onto the second output";

        x.Tap("F11");
        // SDL makes the window fullscreen on the output it entered last.
        for (const Deadline deadline = Deadline::In(20s);; SleepFor(50ms)) {
            if (FilledByTheField(x.Capture(second))) break;
            if (FilledByTheField(x.Capture(first))) {
                GTEST_SKIP() << "this SDL made the window fullscreen on the first output";
            }
            ASSERT_FALSE(deadline.Passed()) << "the field does not fill the second output: " << game->Errors();
        }
        EXPECT_EQ(BoundsOf(x.Capture(second), kBlue).right, 39) << "not at the second output's scale";
        game->Signal(SIGKILL);
        ASSERT_TRUE(game->WaitForExit(Deadline::In(10s)));
        const auto gone = [](const Image& shown) { return BoundsOf(shown, kBlue).Empty(); };
        x.CaptureUntil(second, gone, Deadline::In(5s));
    }
}

}  // namespace
