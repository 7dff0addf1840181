#include "tests/e2e/player_watch.h"
#include "tests/e2e/plugged_controller.h"

namespace {

using namespace std::chrono_literals;

// A virtual controller plugged into the game's own SDL plays it. The run is held paused while
// each next input is set up, so that the chaser, which catches a run left going within seconds,
// stays out of the way of a slow machine.
template <typename Watch>
class ControllerPlay : public Watch {
protected:
    using Watch::Player;
    using Watch::WaitForPlayer;
    using Watch::WaitUntilStill;

    void AStartsStartPausesTheDpadAndTheStickSteerAndEitherKeepsAHoldTheOtherLetsGo() {
        PluggedController pad(folder);
        pad.Plug();
        SleepFor(300ms);
        EXPECT_EQ(Player().left, 0) << "moved before A";

        pad.Tap("a");
        EXPECT_GE(WaitForPlayer([](const Bounds& b) { return b.left >= 30; }).left, 30) << "A did not start the run";
        pad.Tap("start");
        Bounds held = WaitUntilStill();

        pad.Button("dpdown", true);
        pad.Tap("start");
        EXPECT_GE(WaitForPlayer([&](const Bounds& b) { return b.top >= held.top + 30; }).top, held.top + 30)
            << "Start did not go on with the run, or the d-pad did not steer down";
        pad.Button("dpdown", false);
        pad.Tap("start");
        held = WaitUntilStill();

        pad.Axis("leftx", -32768);
        pad.Tap("start");
        EXPECT_LE(WaitForPlayer([&](const Bounds& b) { return b.left <= held.left - 30; }).left, held.left - 30)
            << "the stick did not steer left";
        pad.Axis("leftx", 0);
        pad.Tap("start");
        held = WaitUntilStill();

        // The keyboard and the d-pad hold right together, and the d-pad lets go first. Were right
        // let go with it, the run would go on left. The X server's key repeat, which would press
        // D again, is off.
        this->x.SetKeyRepeat(false);
        this->x.Press("d");
        pad.Button("dpright", true);
        pad.Button("dpright", false);
        pad.Tap("start");
        EXPECT_GE(WaitForPlayer([&](const Bounds& b) { return b.left >= held.left + 30; }).left, held.left + 30)
            << "D held on the keyboard was let go with the d-pad";
        this->x.Release("d");
        pad.Tap("start");
        held = WaitUntilStill();

        // The other way round: the d-pad holds up, which no key repeat presses again, and W on the
        // keyboard comes and goes. Were up let go with W, the run would go on right.
        pad.Button("dpup", true);
        this->x.Tap("w");
        pad.Tap("start");
        EXPECT_LE(WaitForPlayer([&](const Bounds& b) { return b.top <= held.top - 30; }).top, held.top - 30)
            << "up held on the d-pad was let go with W";
        pad.Button("dpup", false);
        this->x.SetKeyRepeat(true);
    }

    void UnpluggingReleasesWhatItHeldAndPluggedInAgainItPlays() {
        PluggedController pad(folder);
        pad.Plug();
        pad.Tap("a");
        EXPECT_GE(WaitForPlayer([](const Bounds& b) { return b.left >= 30; }).left, 30) << "A did not start the run";
        pad.Tap("start");
        Bounds held = WaitUntilStill();

        // Left comes before down: while the d-pad holds left, S on the keyboard does not steer.
        // SDL itself lets go of a removed controller's buttons before it reports the removal;
        // the frame's own release, for a removal that comes without that, is a unit case.
        this->x.Press("s");
        pad.Button("dpleft", true);
        pad.Unplug();
        this->x.Tap("Escape");
        const Bounds down = WaitForPlayer([&](const Bounds& b) { return b.top >= held.top + 60; });
        EXPECT_GE(down.top, held.top + 60) << "the unplugged controller's left is still held";
        EXPECT_GE(down.left, held.left) << "the unplugged controller's left is still held";
        this->x.Release("s");
        this->x.Tap("Escape");
        held = WaitUntilStill();

        pad.Plug();
        pad.Button("dpup", true);
        pad.Tap("start");
        EXPECT_LE(WaitForPlayer([&](const Bounds& b) { return b.top <= held.top - 30; }).top, held.top - 30)
            << "the controller plugged in again does not play";
        pad.Button("dpup", false);
    }

    // Where the game's helper listens.
    TemporaryFolder folder;
};

// On a bare X server, with the window focused as a window manager would.
class X11ControllerTest : public ControllerPlay<PlayerOnX11> {
protected:
    void SetUp() override { Launch(PluggedController::GameEnvironment(folder)); }
};

TEST_F(X11ControllerTest, AStartsStartPausesTheDpadAndTheStickSteerAndEitherKeepsAHoldTheOtherLetsGo) {
    AStartsStartPausesTheDpadAndTheStickSteerAndEitherKeepsAHoldTheOtherLetsGo();
    CloseAndExpectQuit();
}

TEST_F(X11ControllerTest, UnpluggingReleasesWhatItHeldAndPluggedInAgainItPlays) {
    UnpluggingReleasesWhatItHeldAndPluggedInAgainItPlays();
    CloseAndExpectQuit();
}

class WestonControllerTest : public ControllerPlay<PlayerOnWayland> {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        LaunchOnWayland(PluggedController::GameEnvironment(folder));
    }
};

TEST_F(WestonControllerTest, AStartsStartPausesTheDpadAndTheStickSteerAndEitherKeepsAHoldTheOtherLetsGo) {
    AStartsStartPausesTheDpadAndTheStickSteerAndEitherKeepsAHoldTheOtherLetsGo();
    ClickTheCloseButtonAndExpectQuit();
}

TEST_F(WestonControllerTest, UnpluggingReleasesWhatItHeldAndPluggedInAgainItPlays) {
    UnpluggingReleasesWhatItHeldAndPluggedInAgainItPlays();
    ClickTheCloseButtonAndExpectQuit();
}

}  // namespace
