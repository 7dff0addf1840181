#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "engine/core/base_entity.h"
#include "engine/frame/game.h"
#include "tests/e2e/harness.h"
#include "tests/engine/core/recording_world.h"

namespace {

using namespace std::chrono_literals;

// The frame's own Wayland buffers, in this process, on a Weston of the test's own.
TEST(WaylandPresenterTest, BuffersMadeAnewForANewSizeGetTheFrameDrawnAndHandedOn) {
#if defined(__SANITIZE_ADDRESS__)
    // What fontconfig, D-Bus, the title-bar plugin and Mesa keep until the process ends, on
    // threads of their own, would be reported as this process's leaks (see the Wayland cases,
    // which check the game's leaks on X11 instead). The Wayland cases run this presenter under
    // AddressSanitizer in the game.
    GTEST_SKIP() << "LeakSanitizer would report the Wayland libraries' memory as this test's";
#endif
    XServer server;
    Compositor compositor(server.Display());
    // Set before SDL starts, while this process has no other thread that reads the environment.
    for (const auto& [name, value] : compositor.ClientEnvironment()) setenv(name.c_str(), value->c_str(), 1);
    unsetenv("DISPLAY");
    setenv("SDL_VIDEODRIVER", "wayland", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    auto world = std::make_shared<RecordingWorld>();
    auto entity = std::make_shared<BaseEntity>();
    entity->Shape = "rectangle";
    entity->Width = 10;
    entity->Height = 10;
    entity->Color = {200, 0, 0, 255};
    world->entities = {entity};
    Game game;
    game.WindowWidth = 320;
    game.WindowHeight = 200;
    game.World = world;
    game.CreateWindow();
    const auto passes = [&](int count, bool handleEvents = true) {
        for (int pass = 0; pass < count; ++pass) {
            if (handleEvents) {
                game.DrainEvents();
            } else {
                SDL_PumpEvents();
            }
            game.Render();
            SDL_Delay(16);
        }
    };
    // The window's set-up asks for its picture a few times; then the frame stays on the screen.
    passes(60);
    const int64_t settled = game.FramesShown;
    EXPECT_GE(settled, 1);
    passes(10);
    EXPECT_EQ(game.FramesShown, settled) << "an unchanged frame was handed on";

    // SDL reads the compositor's answers, but the events that say the window changed size are
    // left in the queue: the buffers alone, made anew for the new size, must have the frame drawn
    // on them.
    SDL_SetWindowSize(game.Window, 480, 300);
    passes(10, false);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(game.Window, &width, &height);
    if (width != 480 || height != 300) {
        game.CloseWindow(game.Window);
        GTEST_SKIP() << "this SDL kept the fixed-size window at " << width << "x" << height;
    }
    EXPECT_GT(game.FramesShown, settled) << "the new buffers never got the frame";

    game.CloseWindow(game.Window);
}

}  // namespace
