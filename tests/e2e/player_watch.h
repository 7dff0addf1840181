#pragma once

#include <utility>

#include "tests/e2e/desktop.h"
#include "tests/e2e/game_window.h"

// Follows the player on the screen, for a fixture that shows the game somewhere: its box is
// given from the top-left corner of the drawing area.
template <typename Fixture>
class PlayerWatch : public Fixture {
protected:
    // The picture of the drawing area, and where its top-left corner is in that picture.
    virtual Image Shown() = 0;
    virtual std::pair<int, int> Corner() = 0;

    Bounds Player() {
        Bounds player = BoundsOf(Shown(), kBlue);
        const auto [column, row] = Corner();
        player.left -= column;
        player.right -= column;
        player.top -= row;
        player.bottom -= row;
        return player;
    }

    // Waits for the player to be drawn; gives where it is.
    Bounds WaitForPlayer() {
        for (const Deadline deadline = Deadline::In(std::chrono::seconds(5));;
             SleepFor(std::chrono::milliseconds(10))) {
            const Bounds player = Player();
            if (!player.Empty() || deadline.Passed()) return player;
        }
    }

    // The X window that shows each frame the game hands on: its own on X11, the compositor's
    // output window on Wayland.
    virtual unsigned long FramesWindow() = 0;

    // Lets the run go on for five frames, then holds it again and waits until the player stands
    // still; gives where it stands. The frames are counted as the X server reports them, and the
    // hold follows at once: however slowly a busy machine shows the frames, the run goes a few
    // steps each time, and the chaser, which catches a run left going within seconds, stays
    // away. A frame shows one step or more, and the first step after a new key still goes the
    // old way. Two frames may show the words alone: the pause's, reported late, and the going
    // on's. After five, the player is a step or more the new way.
    template <typename GoOn, typename Hold>
    Bounds StepAndHold(GoOn goOn, Hold hold) {
        if (!watchingFrames) frames.WatchFrames(FramesWindow());
        watchingFrames = true;
        const int before = frames.FramesDrawn();
        goOn();
        for (const Deadline deadline = Deadline::In(std::chrono::seconds(5));
             frames.FramesDrawn() < before + 5 && !deadline.Passed();) {
            SleepFor(std::chrono::milliseconds(1));
        }
        hold();
        return WaitUntilStill();
    }

    // Waits for the player to stand still, as a paused run does; gives where it stands.
    Bounds WaitUntilStill() {
        for (const Deadline deadline = Deadline::In(std::chrono::seconds(5));;) {
            const Bounds before = Player();
            SleepFor(std::chrono::milliseconds(300));
            const Bounds after = Player();
            const bool still = after.left == before.left && after.top == before.top;
            if (still || deadline.Passed()) {
                EXPECT_TRUE(still) << "the player never stood still";
                return after;
            }
        }
    }

private:
    // A connection of its own, so that its reading of the Damage reports takes no event from
    // another's.
    XClient frames{this->server.Display()};
    bool watchingFrames = false;
};

// The game on a bare X server, where the drawing area is the window.
class PlayerOnX11 : public PlayerWatch<GameWindowTest> {
protected:
    Image Shown() override { return x.Capture(window); }
    std::pair<int, int> Corner() override { return {0, 0}; }
    unsigned long FramesWindow() override { return window; }
};

// The game as a Wayland client of Weston, which gives the new window the focus.
class PlayerOnWayland : public PlayerWatch<DesktopTest> {
protected:
    Image Shown() override { return x.Capture(x.Root()); }
    std::pair<int, int> Corner() override { return {left, top}; }
    unsigned long FramesWindow() override { return compositor->OutputWindow(); }
};
