#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "tests/e2e/harness.h"

using namespace std::chrono_literals;

// A private X server, a client of the test's own and the game running in it.
class GameWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (game) {
            EXPECT_FALSE(HasSanitizerReport(game->Errors())) << game->Errors();
        }
    }

    // Starts the game and waits for its prompt and its window, which then has the keyboard focus.
    void Launch(const Environment& changes = {}) {
        game.emplace(server.Display(), changes);
        ASSERT_TRUE(game->WaitForOutput("Press RETURN to start\n", Deadline::In(10s))) << game->Errors();
        window = x.WaitForWindow("Zarvex", Deadline::In(10s));
        ASSERT_NE(window, 0u) << "no window; stderr: " << game->Errors();
        x.Focus(window);
    }

    // Closes the window like a window manager and expects exit status 0.
    void CloseAndExpectExit() {
        x.Close(window);
        const auto status = game->WaitForExit(Deadline::In(10s));
        ASSERT_TRUE(status) << "still running after the close";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
            << "wait status " << *status << "; stderr: " << game->Errors();
    }

    // The same, with "Quit" as the last thing printed.
    void CloseAndExpectQuit() {
        CloseAndExpectExit();
        EXPECT_TRUE(game->Output().ends_with("Quit\n")) << game->Output();
    }

    XServer server;
    XClient x{server.Display()};
    std::optional<GameProcess> game;
    unsigned long window = 0;
};
