#pragma once

#include <optional>
#include <string>
#include <utility>

#include "tests/e2e/game_window.h"

// Where to click to close the window whose drawing area ends at column `right` (exclusive) and
// starts at row `top`: the middle of the first glyph from the right in the title bar above the
// drawing area, or nothing when there is no bar or no glyph in it.
std::optional<std::pair<int, int>> CloseButtonOn(const Image& desktop, int right, int top);

// The memfd that holds the game's own frames on Wayland, named after the program.
std::string FramesMemoryName();
// Whether the game maps that memfd; SDL's surface path and X11 map none.
bool DrawsInItsOwnBuffers(const GameProcess& game);

// The game on the desktop of a Wayland compositor nested in the private X server, as its
// Wayland client or as an X client of its XWayland. What the desktop shows is read off the X
// server's root window, and keys and clicks go in through XTest there; the compositor hands them
// to the focused client.
class DesktopTest : public GameWindowTest {
protected:
    using GameWindowTest::GameWindowTest;
    void SetUp() override;

    virtual Compositor::Kind CompositorKind() const { return Compositor::Kind::Weston; }
    virtual Compositor::Xwayland Xwayland() const { return Compositor::Xwayland::Off; }
    virtual CompositorOutput Output() const { return {}; }

    // Starts the game with `changes`, which lead it to the compositor, and waits for its prompt
    // and the cast on the desktop. Notes in `left` and `top` where the drawing area's top-left
    // corner is on the screen: the compositor places the window, and a title bar is drawn above it.
    void LaunchOnDesktop(const Environment& changes);
    // The same, as the compositor's Wayland client.
    void LaunchOnWayland(Environment changes = {});
    // `changes` with what makes the game the compositor's Wayland client.
    Environment AsWaylandClient(Environment changes) const;
    // Starts the game with `changes` and `arguments` and waits for its prompt, but not for its
    // window.
    void StartAndWaitForThePrompt(const Environment& changes, const std::vector<std::string>& arguments = {});

    // Clicks the close button of the title bar above the drawing area's top-right corner and
    // expects the game to quit. On a busy machine a click on the button is now and then lost
    // between the compositor and the code that draws the title bar, and SDL never reports it; so
    // the click is made up to three times. A game that ignores the close button fails all three,
    // and each repeat is reported.
    void ClickTheCloseButtonAndExpectQuit();
    // The close button's glyph in the title bar above the drawing area's top-right corner, and
    // in `lookedAt` the picture it was looked for in last.
    std::optional<std::pair<int, int>> CloseButtonOnTheDesktop(Image& lookedAt);
    void ClickTheCloseButton(std::pair<int, int> button);

    Bounds PlayerOnTheDesktop();
    // The player stands still until Return, then runs right along the top edge.
    void ExpectReturnStartsTheRun();
    // In a run that goes right along the top, the down arrow held steers it down.
    void ExpectTheDownArrowSteersDown();

    std::optional<Compositor> compositor;
    int left = 0;
    int top = 0;
};
