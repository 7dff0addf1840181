#include <cstdlib>

#include "tests/e2e/game_window.h"

namespace {

using FaultTest = GameWindowTest;

TEST_F(FaultTest, CloseWhileAKeyIsHeld) {
    Launch();
    x.Tap("Return");
    x.Press("d");
    SleepFor(800ms);  // long enough for the X server to auto-repeat the key
    CloseAndExpectQuit();
}

TEST_F(FaultTest, CloseDuringThePause) {
    Launch();
    x.Tap("Return");
    SleepFor(100ms);
    x.Tap("Escape");
    SleepFor(100ms);
    CloseAndExpectQuit();
}

TEST_F(FaultTest, KeysFasterThanOneFrameLeaveTheLastHeldKeySteering) {
    Launch();
    // Presses far faster than the 16 ms frame, so that each drain finds many events queued. SDL
    // folds some of a key's release-press pairs with the same time into auto-repeats, so how many
    // presses the game sees varies; Return, which only unpauses a living run, is the same once or
    // many times.
    for (int i = 0; i < 3; ++i) {
        x.Press("Return");
        x.Release("Return");
    }
    for (int i = 0; i < 20; ++i) {
        for (const char* key : {"w", "a", "s", "d", "x"}) {
            x.Press(key);
            x.Release(key);
        }
    }
    // The burst ends with S held: the running player turns down.
    x.Press("s");
    const Image turned = x.CaptureUntil(
        window, [](const Image& shown) { return PlayerIn(shown).top > 30; }, Deadline::In(3s));
    EXPECT_GT(PlayerIn(turned).top, 30) << "the game did not run, or did not see S held";
    CloseAndExpectQuit();
}

TEST_F(FaultTest, ClosedStandardOutputDoesNotStopTheGame) {
    game.emplace(server.Display(), Environment{}, GameProcess::Stdout::Closed);
    window = x.WaitForWindow("Zarvex", Deadline::In(10s));
    ASSERT_NE(window, 0u) << game->Errors();
    x.Focus(window);
    x.Tap("Return");
    const Image moved = x.CaptureUntil(
        window, [](const Image& shown) { return PlayerIn(shown).left > 30; }, Deadline::In(3s));
    EXPECT_GT(PlayerIn(moved).left, 30);
    CloseAndExpectExit();
}

// The chaser catches a player left alone within seconds, and the death message goes to a pipe
// that nobody reads any more: the game must take the failed write in its stride.
TEST_F(FaultTest, ReaderOfStandardOutputGoneDoesNotStopTheGame) {
    Launch();
    game->AbandonOutput();
    x.Tap("Return");
    const auto caught = [](const Image& shown) {
        const Bounds player = PlayerIn(shown);
        const Bounds chaser = BoundsOf(shown, kOrange);
        return !player.Empty() && !chaser.Empty() && std::abs(chaser.left - player.left) <= 20 &&
               std::abs(chaser.top - player.top) <= 20;
    };
    ASSERT_TRUE(caught(x.CaptureUntil(window, caught, Deadline::In(20s)))) << "the chaser never caught the player";
    SleepFor(300ms);
    ASSERT_TRUE(game->Running()) << "the game died writing to the abandoned pipe";

    // Still reading keys and drawing: Return starts a fresh run with the player in its corner.
    x.Tap("Return");
    const Image fresh = x.CaptureUntil(
        window, [](const Image& shown) { return PlayerIn(shown).top == 0 && PlayerIn(shown).left < 300; },
        Deadline::In(3s));
    EXPECT_EQ(PlayerIn(fresh).top, 0);
    EXPECT_LT(PlayerIn(fresh).left, 300);
    CloseAndExpectExit();
}

}  // namespace
