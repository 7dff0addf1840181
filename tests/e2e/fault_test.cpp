#include "tests/e2e/game_window.h"

namespace {

using FaultTest = GameWindowTest;

Bounds PlayerIn(const Image& image) { return BoundsOf(image, kBlue); }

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

TEST_F(FaultTest, KeysFasterThanOneFrameAreAllHandled) {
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

TEST_F(FaultTest, ReaderOfStandardOutputGoneDoesNotStopTheGame) {
    Launch();
    game->AbandonOutput();
    x.Tap("Return");  // the score and death lines now go to a pipe nobody reads
    SleepFor(300ms);
    EXPECT_TRUE(game->Running());
    x.Tap("Escape");
    CloseAndExpectExit();
}

}  // namespace
