#include <string>
#include <utility>

#include "tests/e2e/player_watch.h"
#include "tests/e2e/plugged_controller.h"

namespace {

using namespace std::chrono_literals;

// A virtual controller plugged into the game's own SDL plays it: each input is set up while the
// run is held, and the run then goes a few steps, whose way is checked.
template <typename Watch>
class ControllerPlay : public Watch {
protected:
    using Watch::Player;
    using Watch::StepAndHold;

    void AStartsStartPausesTheDpadAndTheStickSteerAndEitherKeepsAHoldTheOtherLetsGo() {
        PluggedController pad(folder);
        pad.Plug();
        const auto goOn = [&] { pad.Tap("start"); };
        SleepFor(300ms);
        EXPECT_EQ(Player().left, 0) << "moved before A";

        // A fresh run goes right.
        Bounds held = StepAndHold([&] { pad.Tap("a"); }, goOn);
        EXPECT_GT(held.left, 0) << "A did not start the run, or Start did not hold it";
        SleepFor(300ms);
        EXPECT_EQ(Player().left, held.left) << "Start did not hold the run";

        pad.Button("dpdown", true);
        Bounds from = std::exchange(held, StepAndHold(goOn, goOn));
        EXPECT_GT(held.top, from.top) << "Start did not go on with the run, or the d-pad did not steer down";
        pad.Button("dpdown", false);

        // The d-pad holds up, which no key repeat presses again, and W on the keyboard comes and
        // goes. Were up let go with W, the run would go on down. The X server's key repeat is off,
        // for the keyboard's D below.
        this->x.SetKeyRepeat(false);
        pad.Button("dpup", true);
        this->x.Tap("w");
        from = std::exchange(held, StepAndHold(goOn, goOn));
        EXPECT_LT(held.top, from.top) << "up held on the d-pad was let go with W"
                                      << "\n"
                                      << this->game->Output();
        pad.Button("dpup", false);

        pad.Axis("leftx", -32768);
        from = std::exchange(held, StepAndHold(goOn, goOn));
        EXPECT_LT(held.left, from.left) << "the stick did not steer left"
                                        << "\n"
                                        << this->game->Output();
        pad.Axis("leftx", 0);

        // The other way round: the keyboard and the d-pad hold right together, and the d-pad lets
        // go first. Were right let go with it, the run would go on left.
        this->x.Press("d");
        pad.Button("dpright", true);
        pad.Button("dpright", false);
        from = std::exchange(held, StepAndHold(goOn, goOn));
        EXPECT_GT(held.left, from.left) << "D held on the keyboard was let go with the d-pad"
                                        << "\n"
                                        << this->game->Output();
        this->x.Release("d");
        this->x.SetKeyRepeat(true);
    }

    void UnpluggingReleasesWhatItHeldAndPluggedInAgainItPlays() {
        PluggedController pad(folder);
        pad.Plug();
        const auto goOn = [&] { pad.Tap("start"); };
        Bounds held = StepAndHold([&] { pad.Tap("a"); }, goOn);
        EXPECT_GT(held.left, 0) << "A did not start the run";

        // Left comes before down: while the d-pad holds left, S on the keyboard does not steer.
        // SDL itself lets go of a removed controller's buttons before it reports the removal;
        // the frame's own release, for a removal that comes without that, is a unit case.
        this->x.Press("s");
        pad.Button("dpleft", true);
        pad.Unplug();
        const auto escape = [&] { this->x.Tap("Escape"); };
        Bounds from = std::exchange(held, StepAndHold(escape, escape));
        EXPECT_GT(held.top, from.top) << "the unplugged controller's left is still held";
        EXPECT_GE(held.left, from.left) << "the unplugged controller's left is still held";
        this->x.Release("s");

        pad.Plug();
        pad.Button("dpup", true);
        from = std::exchange(held, StepAndHold(goOn, goOn));
        EXPECT_LT(held.top, from.top) << "the controller plugged in again does not play"
                                      << "\n"
                                      << this->game->Output();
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
        Environment changes = PluggedController::GameEnvironment(folder);
        changes.emplace("DISPLAY", std::nullopt);
        LaunchOnWayland(changes);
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
