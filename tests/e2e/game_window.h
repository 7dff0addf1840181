#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "tests/e2e/harness.h"

using namespace std::chrono_literals;

// A private X server, a client of the test's own and the game running in it.
class GameWindowTest : public ::testing::Test {
protected:
    // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH.
    explicit GameWindowTest(const std::string& screen = "1920x1080x24") : server(screen) {}

    void TearDown() override {
        if (game) {
            EXPECT_FALSE(HasSanitizerReport(game->Errors())) << game->Errors();
        }
    }

    // Starts the game and waits for its prompt and its window, which then has the keyboard focus:
    // given by the window manager if one runs, which has then also taken it as the active window,
    // otherwise directly.
    // `arguments` follow the program's name on its command line.
    void Launch(const Environment& changes = {}, const std::vector<std::string>& arguments = {}) {
        game.emplace(server.Display(), changes, GameProcess::Stdout::Captured, arguments);
        ASSERT_TRUE(game->WaitForOutput("Press RETURN to start\n", Deadline::In(10s))) << game->Errors();
        window = x.WaitForWindow("Zarvex", Deadline::In(10s));
        ASSERT_NE(window, 0u) << "no window; stderr: " << game->Errors();
        const bool managed = x.HasWindowManager();
        if (!managed) x.Focus(window);
        ASSERT_TRUE(WaitForFocus(window)) << "the window never got the focus";
        if (managed) {
            ASSERT_TRUE(WaitForActive(window)) << "the window manager never activated the window";
        }
    }

    bool WaitForFocus(unsigned long focused, Deadline deadline = Deadline::In(10s)) {
        while (x.Focused() != focused) {
            if (deadline.Passed()) return false;
            SleepFor(10ms);
        }
        return true;
    }

    // Waits until the window manager has handled the focus change to `active` itself: its key
    // bindings act on the window it holds as active, not on the server's focus.
    bool WaitForActive(unsigned long active, Deadline deadline = Deadline::In(10s)) {
        while (x.ActiveWindow() != active) {
            if (deadline.Passed()) return false;
            SleepFor(10ms);
        }
        return true;
    }

    // Waits for the game to end by itself and expects exit status 0.
    void ExpectExit() {
        const auto status = game->WaitForExit(Deadline::In(10s));
        ASSERT_TRUE(status) << "still running; stderr: " << game->Errors() << "\nthe game's threads:\n"
                            << game->Stacks();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "wait status " << *status << "; stderr: " << game->Errors();
    }

    // The same, with "Quit" as the last thing printed.
    void ExpectQuit() {
        ExpectExit();
        EXPECT_TRUE(game->Output().ends_with("Quit\n")) << game->Output();
    }

    // Closes the window like a window manager and expects exit status 0.
    void CloseAndExpectExit() {
        x.Close(window);
        ExpectExit();
    }

    void CloseAndExpectQuit() {
        x.Close(window);
        ExpectQuit();
    }

    XServer server;
    XClient x{server.Display()};
    std::optional<GameProcess> game;
    unsigned long window = 0;
};

// Checks that `image` shows the cast at the start of a run in the field drawn at a whole `scale`,
// 1280 by 720 times that, whose top-left corner is at (left, top): the player in that corner, the
// chaser in the opposite one, the exact disc (40 by 40 times the scale) inside the field, and
// black everywhere else in it but for the words and any enemy of a point scored at once.
void ExpectTheCastOnBlack(const Image& image, int left, int top, int scale = 1);

// Whether `image` shows the player, the chaser and the disc.
bool ShowsTheCast(const Image& image);

// Writes the image as a binary PPM file under the test's temporary folder, named after the
// running case and `which` of its pictures, and gives its path: for the report of a picture that
// was not as expected.
std::string SavedForTheReport(const Image& image, const std::string& which = "");

// Checks that `image` shows the player's and the chaser's squares, 20 field pixels across, whole,
// in a field as wide as `fieldWidth` window pixels. Edges land on whole pixels, so squares in
// different places may differ by one pixel.
void ExpectTheFieldAt(const Image& image, int fieldWidth, const std::string& where);
// The same at the start of a run, where the two squares stand in opposite corners: the chaser's
// right edge lies the whole field's width from the player's left edge.
void ExpectTheFieldAtTheStart(const Image& image, int fieldWidth, const std::string& where);

// Checks that the field in `image`, with its top left corner at (left, top) and `width` pixels
// wide, shows a whole drawing of some frame, as drawing and handing on only what changed must
// leave it: nothing but the cast's colours and black, every pixel of a square within a square's
// area lit all over (a square whole, or whole but for shapes drawn over it), and no green
// beyond the one disc's box. What an old frame left behind fails it. Where a compositor draws
// the pointer's cursor over the field, its place is `cursorAt` in the image, and what lies under
// the cursor goes unchecked.
void ExpectAWholeFrame(const Image& image, int left, int top, int width, const std::string& where,
                       std::optional<std::pair<int, int>> cursorAt = std::nullopt);
