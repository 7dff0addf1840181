#include "tests/e2e/game_window.h"

namespace {

// The game under Openbox, a real X window manager: it frames and places the window, gives it
// the focus, and closes it on Alt+F4.
class WindowManagerTest : public GameWindowTest {
protected:
    WindowManager manager{server.Display()};
};

TEST_F(WindowManagerTest, DrawsTheCastInTheFramedWindowAndAltF4Quits) {
    Launch();
    EXPECT_NE(x.Parent(window), x.Root()) << "the window manager did not frame the window";
    EXPECT_EQ(x.Size(window), std::make_pair(1280, 720));
    ExpectTheCastOnBlack(x.CaptureUntil(window, ShowsTheCast, Deadline::In(5s)), 0, 0);

    x.Tap("Return");
    // Openbox closes the window it holds as active (Launch waited for that) when Alt+F4 reaches its
    // grab. Alt is held a moment before F4, as a person holds it.
    x.Press("Alt_L");
    SleepFor(50ms);
    x.Tap("F4");
    x.Release("Alt_L");
    ExpectQuit();
}

TEST_F(WindowManagerTest, ARunPausesWhileAnotherWindowHasTheFocusAndAKeyReleasedThereIsNoLongerHeld) {
    Launch();
    x.Tap("Return");
    x.Press("s");
    const Image down = x.CaptureUntil(
        window, [&](const Image& shown) { return PlayerIn(shown).top >= 30; }, Deadline::In(3s));
    ASSERT_GE(PlayerIn(down).top, 30) << "S does not steer";

    // A new window takes the focus while S is held; S is let go there.
    HelperProcess message({"xmessage", "Zarvex test"}, {{"DISPLAY", server.Display()}});
    const unsigned long other = x.WaitForWindow("xmessage", Deadline::In(10s));
    ASSERT_NE(other, 0u) << "no xmessage window";
    ASSERT_TRUE(WaitForFocus(other)) << "the window manager did not focus the new window";
    x.Release("s");
    SleepFor(100ms);

    x.Activate(window);
    ASSERT_TRUE(WaitForFocus(window)) << "the game's window did not get the focus back";
    ASSERT_TRUE(WaitForActive(window)) << "the window manager did not take the game's window as active";
    // The run paused when the focus went, and the focus coming back does not go on with it. The
    // window, raised over the other, shows the player again once the game has drawn it there.
    const auto drawn = [](const Image& shown) { return !PlayerIn(shown).Empty(); };
    const Bounds paused = PlayerIn(x.CaptureUntil(window, drawn, Deadline::In(3s)));
    ASSERT_FALSE(paused.Empty()) << "no player in the window raised again; output: " << game->Output();
    SleepFor(200ms);
    const Bounds stillPaused = PlayerIn(x.Capture(window));
    EXPECT_EQ(std::make_pair(stillPaused.left, stillPaused.top), std::make_pair(paused.left, paused.top))
        << "the run went on without the focus; output: " << game->Output();
    x.Tap("Return");
    // Held for many ticks: D turns the player right unless S is still held, since S wins over D.
    x.Press("d");
    SleepFor(250ms);
    x.Release("d");
    const Bounds before = PlayerIn(x.Capture(window));
    SleepFor(200ms);
    const Bounds after = PlayerIn(x.Capture(window));
    EXPECT_EQ(after.top, before.top) << "still moving down: S stayed held";
    EXPECT_GT(after.left, before.left) << "not moving right";
    CloseAndExpectQuit();
}

}  // namespace
