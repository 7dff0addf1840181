/*
 * Checks how large the window opens and how it treats its own keys and the focus. The size tests
 * call a plain function with sizes worked out by hand. The others feed events to a game on the
 * offscreen driver and read from the world's log what was passed on. That log and the fullscreen
 * state carry over from step to step, so the steps depend on their order.
 */
#include "engine/window/game_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/window/window_size.h"
#include "tests/engine/offscreen_game.h"
#include "tests/key_events.h"

namespace {

TEST(WindowSizeTest, TheWindowOpensAsAskedWhereItFitsAndOtherwiseAsLargeAsFits) {
    // The decorations come off the usable size first, then the shape is kept and fractions are
    // dropped. On the laptop 736 - 37 leaves 699 rows, and 699 * 1280 / 720 = 1242.67 gives a
    // width of 1242. The last two cases stop at the least size, even though it does not fit.
    const struct {
        const char* name;
        WindowSize usable, decorations, expected;  // worked out by hand
    } cases[] = {
        {"a full HD screen", {1920, 1080}, {0, 37}, {1280, 720}},
        {"just room for it", {1280, 757}, {0, 37}, {1280, 720}},
        {"a laptop with a panel", {1366, 736}, {2, 37}, {1242, 699}},
        {"the 7-inch touch display", {800, 480}, {0, 37}, {787, 443}},
        {"Steam Deck", {1280, 800}, {0, 80}, {1280, 720}},
        {"a tall screen", {720, 1280}, {0, 37}, {720, 405}},
        {"a tiny screen", {200, 100}, {0, 37}, {320, 180}},
        {"no room at all", {0, 0}, {0, 37}, {320, 180}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowSize size = FittedWindowSize({1280, 720}, c.usable, c.decorations);
        EXPECT_EQ(size.width, c.expected.width);
        EXPECT_EQ(size.height, c.expected.height);
    }
    // A shape other than the field's keeps its own.
    EXPECT_EQ(FittedWindowSize({800, 600}, {640, 480}, {0, 0}), (WindowSize{640, 480}));
    // The least size holds for both sides while the shape is kept: a square has to be 320 wide, so
    // it is 320 high too, larger than was asked for.
    EXPECT_EQ(FittedWindowSize({100, 100}, {40, 40}, {0, 0}), (WindowSize{320, 320}));
}

// The frame's window on SDL's offscreen driver, and its events as SDL's queue delivers them.
class GameWindowTest : public OffscreenGameTest {
protected:
    GameWindowTest() : OffscreenGameTest(320, 180) {}

    // The desktop flag includes the bit of plain fullscreen, so this is true for either kind.
    bool Fullscreen() const { return (SDL_GetWindowFlags(game.Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }
    void Handle(SDL_Event event, SDL_Keymod mod = KMOD_NONE) {
        // Written into the key part of the event, so this helper is for key events. The event is a
        // copy, and the caller's stays as it was.
        event.key.keysym.mod = static_cast<Uint16>(mod);
        game.HandleEvent(event);
    }
};

TEST_F(GameWindowTest, TheWindowsOwnKeysToggleFullscreenOncePerPressAndNeverReachTheWorld) {
    const struct {
        const char* name;
        SDL_Event event;
        SDL_Keymod mod;
        bool fullscreenAfter;
    } steps[] = {
        {"F11", Press(SDLK_F11), KMOD_NONE, true},
        {"F11 repeated", Press(SDLK_F11, 1), KMOD_NONE, true},
        {"F11 let go", Release(SDLK_F11), KMOD_NONE, true},
        {"Alt+Return", Press(SDLK_RETURN), KMOD_LALT, false},
        {"Alt+Return repeated", Press(SDLK_RETURN, 1), KMOD_LALT, false},
        {"Return let go with Alt", Release(SDLK_RETURN), KMOD_LALT, false},
        {"Alt+Enter on the keypad", Press(SDLK_KP_ENTER), KMOD_RALT, true},
        {"F11 with a modifier", Press(SDLK_F11), KMOD_LSHIFT, false},
    };
    ASSERT_FALSE(Fullscreen());
    // Each step starts from the state the one before left: F11 turns fullscreen on, Alt+Return
    // off, Alt+Enter on and Shift+F11 off again, while repeats and releases change nothing.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        Handle(step.event, step.mod);
        EXPECT_EQ(Fullscreen(), step.fullscreenAfter);
        EXPECT_EQ(world->TakeLog(true), std::vector<std::string>{});
    }
    // Return alone is the world's.
    Handle(Press(SDLK_RETURN));
    // 13 is the key code of Return, which SDL takes from the carriage return character.
    EXPECT_EQ(world->TakeLog(), (std::vector<std::string>{"MarkKeyDown 13", "KeyPressed 13"}));
}

TEST_F(GameWindowTest, AFocusLostTellsTheWorldUnlessChangingFullscreenBroughtIt) {
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(world->TakeLog(), std::vector<std::string>{"FocusLost"});

    // The window manager moves the focus away and back while the window goes fullscreen.
    Handle(Press(SDLK_F11));
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    // The loss was held back when it came. By the time the events are drained the focus is back,
    // so there is nothing to tell.
    game.DrainEvents();
    EXPECT_EQ(world->TakeLog(), std::vector<std::string>{});

    // It moves the focus away for good: once the change has settled, that counts.
    Handle(Press(SDLK_F11));
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    game.DrainEvents();
    EXPECT_EQ(world->TakeLog(), std::vector<std::string>{});
    // Longer than a change of fullscreen is given to settle. The single loss told after it also
    // shows that the earlier pair left nothing waiting.
    SDL_Delay(1100);
    game.DrainEvents();
    EXPECT_EQ(world->TakeLog(), std::vector<std::string>{"FocusLost"});
    game.DrainEvents();
    EXPECT_EQ(world->TakeLog(), std::vector<std::string>{}) << "told twice";
}

}  // namespace
