#include "tests/e2e/desktop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kHighestBar = 64;     // pixels
constexpr int kWidestSearch = 160;  // pixels from the right edge, where the buttons are

int Difference(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// The middle of the first glyph from the right among columns [left, right) and rows
// [top, bottom) of a title bar whose colour in row y is barColour(y), or nothing. Columns from
// the right: the first with glyph pixels starts the glyph, the first without after it ends it.
// A column that differs all the way down is a border of the window or of a button, not a glyph;
// nor is a mark narrower or lower than a glyph, as the window's rounded corner is while GTK has
// drawn the bar but not yet its buttons.
template <typename BarColour>
std::optional<std::pair<int, int>> FirstGlyphFromTheRight(const Image& desktop, int left, int right, int top,
                                                          int bottom, BarColour barColour) {
    constexpr int kGlyph = 96;        // colour difference of a glyph's pixel from the bar
    constexpr int kSmallestSide = 4;  // pixels; a close button's cross is about 8 by 8
    int glyphRight = -1;
    int glyphLeft = -1;
    int glyphTop = bottom;
    int glyphBottom = top;
    for (int x = right - 1; x >= left; --x) {
        int count = 0;
        int columnTop = bottom;
        int columnBottom = top;
        for (int y = top; y < bottom; ++y) {
            if (Difference(desktop.At(x, y), barColour(y)) <= kGlyph) continue;
            ++count;
            columnTop = std::min(columnTop, y);
            columnBottom = std::max(columnBottom, y);
        }
        const bool border = count == bottom - top;
        if (count == 0 || border) {
            if (glyphRight < 0) continue;
            if (glyphRight - glyphLeft + 1 >= kSmallestSide && glyphBottom - glyphTop + 1 >= kSmallestSide) {
                return std::make_pair((glyphLeft + glyphRight) / 2, (glyphTop + glyphBottom) / 2);
            }
            glyphRight = -1;
            glyphTop = bottom;
            glyphBottom = top;
            continue;
        }
        if (glyphRight < 0) glyphRight = x;
        glyphLeft = x;
        glyphTop = std::min(glyphTop, columnTop);
        glyphBottom = std::max(glyphBottom, columnBottom);
    }
    return std::nullopt;
}

// A bar of one colour right above the drawing area, as libdecor's plugins draw it: its colour is
// read at the corner and its rows upwards from there; the close button is the first glyph from
// the right.
std::optional<std::pair<int, int>> CloseButtonOnPlainBar(const Image& desktop, int right, int top) {
    constexpr int kLikeTheBar = 24;  // colour difference within the bar's own shading
    if (top < 1 || right < kWidestSearch || right > desktop.width) return std::nullopt;
    // The bar's colour just above the corner, and its rows: upwards while that column keeps it.
    const int edge = right - 2;
    const Rgb bar = desktop.At(edge, top - 1);
    int barTop = top - 1;
    while (barTop > 0 && top - barTop < kHighestBar && Difference(desktop.At(edge, barTop - 1), bar) <= kLikeTheBar) {
        --barTop;
    }
    return FirstGlyphFromTheRight(desktop, right - kWidestSearch, right, barTop, top, [&](int) { return bar; });
}

// The compositors that frame X windows draw other bars (Weston a light, shaded one with boxed
// buttons, mutter one with a line along its lower edge), but there too the close button is the
// first glyph from the right.
std::optional<std::pair<int, int>> CloseButtonOnShadedBar(const Image& desktop, int right, int top) {
    constexpr int kLikeTheBar = 24;  // colour difference between neighbouring rows of the bar
    if (top < 2 || right <= kWidestSearch || right > desktop.width) return std::nullopt;
    // The bar's rows, read off a column left of every button: upwards from just above the
    // corner, or from above the line along the bar's lower edge, while each row is like the one
    // below it, so that a shaded bar counts whole.
    const int plain = right - kWidestSearch - 1;
    const auto barColour = [&](int y) { return desktop.At(plain, y); };
    int barBottom = top;  // exclusive
    if (Difference(barColour(top - 2), barColour(top - 1)) > kLikeTheBar) --barBottom;
    int barTop = barBottom - 1;
    while (barTop > 0 && top - barTop < kHighestBar &&
           Difference(barColour(barTop - 1), barColour(barTop)) <= kLikeTheBar) {
        --barTop;
    }
    // Glyphs sit in the middle of the bar: its upper and lower quarters, where window corners
    // are rounded and buttons have their edges, are left out.
    const int quarter = (barBottom - barTop) / 4;
    return FirstGlyphFromTheRight(desktop, plain + 1, right, barTop + quarter, barBottom - quarter, barColour);
}

}  // namespace

std::optional<std::pair<int, int>> CloseButtonOn(const Image& desktop, int right, int top) {
    if (auto button = CloseButtonOnPlainBar(desktop, right, top)) return button;
    return CloseButtonOnShadedBar(desktop, right, top);
}

// The memfd that holds the game's own frames is named after the program.
std::string FramesMemoryName() {
    const std::string binary = GameBinary();
    return binary.substr(binary.rfind('/') + 1) + "-frames";
}

// SDL's surface path maps no such memfd.
bool DrawsInItsOwnBuffers(const GameProcess& game) {
    return game.MemoryMaps().find("/memfd:" + FramesMemoryName()) != std::string::npos;
}

void DesktopTest::SetUp() { compositor.emplace(server.Display(), CompositorKind(), Xwayland(), Output()); }

void DesktopTest::LaunchOnDesktop(const Environment& changes) {
    // The pointer stays away from the game window, so that the cursor hides nothing. It goes
    // there before the game starts: the compositor moves its cursor in its own time, and the
    // pointer may still be on a close button that a case before this one clicked.
    x.MovePointer(1590, 890);
    StartAndWaitForThePrompt(changes);
    if (HasFatalFailure()) return;
    x.Focus(compositor->OutputWindow());
    // A compositor that composites through software OpenGL on a busy machine can take
    // seconds over its first picture of a new window.
    const Image desktop = x.CaptureUntil(x.Root(), ShowsTheCast, Deadline::In(20s));
    ASSERT_TRUE(ShowsTheCast(desktop)) << "the cast is not on the desktop (the desktop: " << SavedForTheReport(desktop)
                                       << "; the game's own Wayland buffers: " << (DrawsInItsOwnBuffers(*game) ? "yes" : "no")
                                       << "); stderr: " << game->Errors() << "\nthe game's threads:\n"
                                       << game->Stacks();
    const Bounds player = BoundsOf(desktop, kBlue);
    left = player.left;
    top = player.top;
}

void DesktopTest::LaunchOnWayland(Environment changes) { LaunchOnDesktop(AsWaylandClient(std::move(changes))); }

Environment DesktopTest::AsWaylandClient(Environment changes) const {
    for (const auto& [name, value] : compositor->ClientEnvironment()) changes.emplace(name, value);
#if defined(ZARVEX_BUILT_WITH_ADDRESS_SANITIZER)
    // AddressSanitizer and UndefinedBehaviorSanitizer still watch the game here. At exit, though,
    // fontconfig, D-Bus, SDL's title-bar plugin and the Mesa modules SDL has already unloaded
    // leave about 25 KB that LeakSanitizer reports with stacks cut short at those libraries,
    // which no suppression can tell apart from a leak of ours. Leaks are checked in the X11
    // cases of this build.
    AddAddressSanitizerOption(changes, "detect_leaks=0");
#endif
    return changes;
}

void DesktopTest::StartAndWaitForThePrompt(const Environment& changes, const std::vector<std::string>& arguments) {
    game.emplace(server.Display(), changes, GameProcess::Stdout::Captured, arguments);
    ASSERT_TRUE(game->WaitForOutput("Press RETURN to start\n", Deadline::In(10s))) << game->Errors();
}

void DesktopTest::ClickTheCloseButtonAndExpectQuit() {
    // Found once: after a click that was lost, the cursor on the button hides its glyph, and a
    // second look would take the cursor for it.
    Image found;
    const auto button = CloseButtonOnTheDesktop(found);
    ASSERT_TRUE(button) << "no close button in the title bar above (" << left + 1280 << ", " << top
                        << "); the desktop: " << SavedForTheReport(found);
    for (int click = 1; click <= 3; ++click) {
        ClickTheCloseButton(*button);
        if (game->WaitForExit(Deadline::In(4s))) break;
        std::printf("the game was still running 4 s after click %d on the close button\n", click);
        if (click == 3) {
            std::printf("the button taken at (%d, %d) above the corner (%d, %d) in %s; the desktop then: %s\n",
                        button->first, button->second, left + 1280, top, SavedForTheReport(found, "found").c_str(),
                        SavedForTheReport(x.Capture(x.Root()), "clicked").c_str());
        }
        // The pointer leaves the title bar, so that the next click comes to it as a hand's does.
        x.MovePointer(1590, 890);
        SleepFor(100ms);
    }
    ExpectQuit();
}

std::optional<std::pair<int, int>> DesktopTest::CloseButtonOnTheDesktop(Image& lookedAt) {
    // libdecor may draw the title bar a moment after the window's first frame.
    const auto findButton = [&](const Image& shown) { return CloseButtonOn(shown, left + 1280, top); };
    lookedAt = x.CaptureUntil(
        x.Root(), [&](const Image& shown) { return findButton(shown).has_value(); }, Deadline::In(5s));
    return findButton(lookedAt);
}

void DesktopTest::ClickTheCloseButton(std::pair<int, int> button) {
    // libdecor's plugins find the button under the pointer when the pointer moves, not when it
    // enters the title bar. So the pointer comes from a few pixels away, as a hand moves, and
    // goes on moving a pixel to and fro on the glyph until the button lights up: then the
    // plugin knows where the pointer is. At rest, the light may show only once the game hands
    // on a frame for it. The patch watched is above and left of the pointer, where the cursor
    // does not cover it; a plugin that lights nothing there gets a few seconds of moves.
    const Image before = x.Capture(x.Root());
    const auto lit = [&](const Image& shown) {
        for (int row = button.second - 8; row < button.second - 3; ++row) {
            for (int column = button.first - 8; column < button.first - 3; ++column) {
                if (!(shown.At(column, row) == before.At(column, row))) return true;
            }
        }
        return false;
    };
    x.MovePointer(button.first - 4, button.second - 2);
    SleepFor(100ms);
    const Deadline moving = Deadline::In(3s);
    for (int step = 0; !moving.Passed(); ++step) {
        x.MovePointer(button.first + step % 2, button.second);
        if (lit(x.CaptureUntil(x.Root(), lit, Deadline::In(300ms)))) break;
    }
    SleepFor(200ms);
    x.Click(button.first, button.second);
}

Bounds DesktopTest::PlayerOnTheDesktop() { return BoundsOf(x.Capture(x.Root()), kBlue); }

void DesktopTest::ExpectReturnStartsTheRun() {
    SleepFor(300ms);
    EXPECT_EQ(PlayerOnTheDesktop().left, left) << "moved before Return";
    x.Tap("Return");
    const Image moved = x.CaptureUntil(
        x.Root(), [&](const Image& shown) { return BoundsOf(shown, kBlue).left >= left + 60; }, Deadline::In(5s));
    EXPECT_GE(BoundsOf(moved, kBlue).left, left + 60) << "Return did not start the run";
    EXPECT_EQ(BoundsOf(moved, kBlue).top, top);
}

void DesktopTest::ExpectTheDownArrowSteersDown() {
    x.Press("Down");
    const Image moved = x.CaptureUntil(
        x.Root(), [&](const Image& shown) { return BoundsOf(shown, kBlue).top >= top + 60; }, Deadline::In(5s));
    x.Release("Down");
    EXPECT_GE(BoundsOf(moved, kBlue).top, top + 60) << "the down arrow did not steer down";
}
