#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/frame/game.h"
#include "engine/platform/console.h"
#include "tests/engine/core/recording_world.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// The frame with a real window of SDL's offscreen driver and a recording world, its console
// quiet. The window surface is plain memory, as the game's is on X11. A fixture built on it may
// choose another world and a sound driver before SetUp; otherwise sound goes to SDL's dummy
// driver.
class OffscreenGameTest : public ::testing::Test {
protected:
    OffscreenGameTest(int64_t width, int64_t height) : fieldWidth(width), fieldHeight(height) {}

    void SetUp() override {
        // Through the environment, which SDL 2 and SDL 3 under sdl2-compat read alike; this
        // process has no other thread yet.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Not a texture of Mesa's software OpenGL.
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        SetConsoleSink([](std::string_view) {});
#if defined(__SANITIZE_ADDRESS__)
        // SDL_Quit unloads the libraries that SDL_Init loaded, and what they kept then shows as
        // leaks from no known module, which no suppression can name; allocations made while SDL
        // runs are not counted.
        __lsan_disable();
#endif
        game.WindowWidth = fieldWidth;
        game.WindowHeight = fieldHeight;
        game.WindowTitle = "Offscreen test";
        if (!game.World) game.World = world;
        game.CreateWindow();
        if (!holdsBackWhatFollowsTheFirstFrame) game.StartAfterTheFirstFrame();
    }
    void TearDown() override {
        SetConsoleSink(nullptr);
        game.CloseWindow(game.Window);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }

    void WindowEvent(uint8_t what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        game.HandleEvent(event);
    }

    int64_t fieldWidth;
    int64_t fieldHeight;
    // What the game starts after its first frame (the controllers, and the sound's device) SetUp
    // starts at once, unless a fixture holds it back and calls game.StartAfterTheFirstFrame().
    bool holdsBackWhatFollowsTheFirstFrame = false;
    std::shared_ptr<RecordingWorld> world = std::make_shared<RecordingWorld>();
    Game game;
};
