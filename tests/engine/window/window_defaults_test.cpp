#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/frame/game.h"
#include "tests/e2e/harness.h"
#include "tests/engine/core/recording_world.h"

namespace {

// Opens real windows through the frame, in this process, on a private X server, with the same
// environment the game gets in the other end-to-end tests.
void UseTheGamesEnvironment(const XServer& server) {
    setenv("DISPLAY", server.Display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", kUnreachableSessionBus, 1);
    unsetenv("WAYLAND_DISPLAY");
}

TEST(WindowDefaultsTest, EmptyTitleAndZeroSizesSelectTheDefaults) {
    const XServer server;
    UseTheGamesEnvironment(server);

    const struct {
        const char* name;
        std::string title;
        int64_t width, height;
        const char* shownTitle;
        int shownWidth, shownHeight;
    } cases[] = {
        {"empty title, zero size", "", 0, 0, "Pravik Alpha", 800, 600},
        {"given title and size", "Zarvex", 1280, 720, "Zarvex", 1280, 720},
        // The zero test is made on the low 32 bits.
        {"sizes whose low 32 bits are zero", "Zarvex", int64_t{1} << 32, int64_t{3} << 32, "Zarvex", 800, 600},
        {"sizes beyond 32 bits", "Zarvex", (int64_t{1} << 32) + 300, (int64_t{1} << 33) + 200, "Zarvex", 300, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game game;
        game.WindowTitle = c.title;
        game.WindowWidth = c.width;
        game.WindowHeight = c.height;
        game.CreateWindow();
        ASSERT_NE(game.Window, nullptr);
        EXPECT_STREQ(SDL_GetWindowTitle(game.Window), c.shownTitle);
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(game.Window, &width, &height);
        EXPECT_EQ(width, c.shownWidth);
        EXPECT_EQ(height, c.shownHeight);
        SDL_DestroyWindow(game.Window);
        SDL_Quit();
    }
}

// The render thread destroys the window when the game quits; nothing may still point at it.
TEST(GameLifecycleTest, NoWindowIsLeftOnceStartReturns) {
    const XServer server;
    UseTheGamesEnvironment(server);
    Game game;
    auto world = std::make_shared<RecordingWorld>();
    int ticks = 0;
    world->onTick = [&] {
        if (++ticks == 10) game.Quit = true;
    };
    game.World = world;
    game.Start();
    EXPECT_EQ(game.Window, nullptr);
}

}  // namespace
