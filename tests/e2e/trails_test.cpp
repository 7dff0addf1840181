#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "tests/e2e/desktop.h"
#include "tests/e2e/random_keys.h"

// The frame drawn and handed on only where it changed must leave no trails: random keys in play,
// in a window, fullscreen and in a window resized during play, and every picture read off the
// screen must be a whole drawing of some frame. The minute-long random-keys cases of X11 and
// Weston check the same in a window; these are shorter, for the time of the whole suite. Under
// ThreadSanitizer reading the screen is slow, and a few pictures is all a case may check.

namespace {

constexpr auto kPlay = 12s;
constexpr auto kSampleEvery = 300ms;
// Pictures a case checks at the least: on a busy machine it plays on until it has them.
constexpr int kEnoughPictures = 5;

struct Field {
    int left, top, width;
};

// Where the 16:9 field lies in the picture of a window of the given size: as wide as the window,
// or as high where the window is wider than 16:9, in whole pixels, centred with the odd pixel of
// the bars to the right and below.
Field FieldIn(std::pair<int, int> window) {
    const auto [windowWidth, windowHeight] = window;
    const int width = std::min(windowWidth, windowHeight * 16 / 9);
    const int height = width == windowWidth ? windowWidth * 9 / 16 : windowHeight;
    return {(windowWidth - width) / 2, (windowHeight - height) / 2, width};
}

class X11TrailsTest : public GameWindowTest {
protected:
    // Room on the screen for the window at its largest.
    explicit X11TrailsTest(const std::string& screen = "1920x1080x24") : GameWindowTest(screen) {}

    // Samples the window's picture while random keys play, checking each.
    void PlayAndCheck(RandomKeys& keys, const std::function<void()>& between = [] {}) {
        // The window maps before its first frame is drawn on it: under emulation on a busy machine,
        // a picture taken at once was all black.
        const auto drawn = [](const Image& shown) { return !BoundsOf(shown, kGreen).Empty(); };
        ASSERT_TRUE(drawn(x.CaptureUntil(window, drawn, Deadline::In(20s)))) << "no first frame";
        int checked = 0;
        keys.PlayFor(kPlay, kSampleEvery, [&] {
            ASSERT_TRUE(game->Running()) << game->Errors();
            between();
            const auto size = x.Size(window);
            const Image shown = x.CaptureIfReadable(window);
            if (shown.width != size.first || shown.height != size.second) return;
            const Field field = FieldIn(size);
            ExpectAWholeFrame(shown, field.left, field.top, field.width,
                              "a picture at " + std::to_string(size.first) + "x" + std::to_string(size.second));
            ++checked;
        }, [&](int) { return checked >= kEnoughPictures; });
        x.ReleaseAll();
        EXPECT_GE(checked, kEnoughPictures) << "too few pictures checked";
    }

    WindowManager manager{server.Display()};
};

TEST_F(X11TrailsTest, FullscreenEveryPictureIsAWholeFrame) {
    Launch();
    x.Tap("F11");
    const Deadline deadline = Deadline::In(10s);
    while (x.Size(window) != std::make_pair(1920, 1080) && !deadline.Passed()) SleepFor(10ms);
    ASSERT_EQ(x.Size(window), std::make_pair(1920, 1080)) << "not fullscreen";
    RandomKeys keys(x, 20261218u);
    PlayAndCheck(keys);
}

class X11ResizedTrailsTest : public X11TrailsTest {
protected:
    X11ResizedTrailsTest() : X11TrailsTest("2600x1600x24") {}
};

TEST_F(X11ResizedTrailsTest, InAWindowResizedDuringPlayEveryPictureIsAWholeFrame) {
    Launch();
    RandomKeys keys(x, 20261219u);
    std::mt19937 random(20261218u);
    int samples = 0;
    PlayAndCheck(keys, [&] {
        // Every few samples a new size, and the frame at it on the screen before the next check.
        if (++samples % 5 != 0) return;
        const int width = std::uniform_int_distribution<int>(640, 1600)(random);
        const int height = std::uniform_int_distribution<int>(360, 900)(random);
        x.Resize(window, width, height);
        const Field field = FieldIn({width, height});
        const Deadline deadline = Deadline::In(5s);
        for (Image shown; !deadline.Passed(); shown = x.CaptureIfReadable(window)) {
            // Until the game has handled the new size, the X server shows the frame of the old
            // one, cut off or beside the window's white background.
            const Bounds player = BoundsOf(shown, kBlue);
            const int side = 20 * field.width / 1280;
            if (shown.width == width && shown.height == height && BoundsOf(shown, kWhite).Empty() && !player.Empty() &&
                std::abs(player.right - player.left + 1 - side) <= 1 && player.left >= field.left &&
                player.top >= field.top) {
                break;
            }
        }
        // A frame or two more, in case that picture was the old size's frame after all.
        SleepFor(100ms);
    });
}

// Mutter holds up to five of the game's buffers at a time, so that a buffer comes back with a
// picture several frames old, which must catch up on every frame it missed.
class MutterTrailsTest : public DesktopTest {
protected:
    Compositor::Kind CompositorKind() const override { return Compositor::Kind::Mutter; }
};

TEST_F(MutterTrailsTest, InAWindowEveryPictureIsAWholeFrame) {
    LaunchOnWayland({{"DISPLAY", std::nullopt}});
    ASSERT_FALSE(HasFatalFailure());
    RandomKeys keys(x, 20261218u);
    int checked = 0;
    keys.PlayFor(kPlay, kSampleEvery, [&] {
        ASSERT_TRUE(game->Running()) << game->Errors();
        ExpectAWholeFrame(x.Capture(x.Root()), left, top, 1280, "a picture of the desktop");
        ++checked;
    }, [&](int) { return checked >= kEnoughPictures; });
    x.ReleaseAll();
    EXPECT_GE(checked, kEnoughPictures) << "too few pictures checked";
}

class WestonTrailsTest : public DesktopTest {};

TEST_F(WestonTrailsTest, FullscreenEveryPictureIsAWholeFrame) {
    LaunchOnWayland({{"DISPLAY", std::nullopt}});
    ASSERT_FALSE(HasFatalFailure());
    x.Tap("F11");
    const unsigned long output = compositor->OutputWindow();
    // A busy game may first show its old field in the corner of the fullscreen surface: the wait
    // is for the field drawn at the new size.
    const auto fullscreen = [](const Image& shown) {
        const Bounds player = BoundsOf(shown, kBlue);
        return player.left == 0 && player.top == 0 && player.right == 24;
    };
    const Image full = x.CaptureUntil(output, fullscreen, Deadline::In(10s));
    ASSERT_EQ(BoundsOf(full, kBlue).right, 24) << "not fullscreen";
    // Weston draws the cursor over the fullscreen window where the pointer was last on the
    // output, off the squares' places at the start.
    constexpr std::pair<int, int> kPointer{800, 880};
    x.MovePointer(kPointer.first, kPointer.second);
    // A busy Weston draws the cursor at its new place a while after the move, and until then it
    // lies where it was, perhaps over a square, whose blend with it is no whole frame.
    const auto cursorMoved = [&](const Image& shown) {
        for (int row = kPointer.second; row < kPointer.second + 12; ++row) {
            for (int column = kPointer.first; column < kPointer.first + 12; ++column) {
                if (!(shown.At(column, row) == kBlack)) return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(cursorMoved(x.CaptureUntil(output, cursorMoved, Deadline::In(10s))))
        << "no cursor where the pointer went";
    RandomKeys keys(x, 20261218u);
    int checked = 0;
    keys.PlayFor(kPlay, kSampleEvery, [&] {
        ASSERT_TRUE(game->Running()) << game->Errors();
        ExpectAWholeFrame(x.Capture(output), 0, 0, 1600, "a picture of the output", kPointer);
        ++checked;
    }, [&](int) { return checked >= kEnoughPictures; });
    x.ReleaseAll();
    EXPECT_GE(checked, kEnoughPictures) << "too few pictures checked";
}

}  // namespace
