#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/base_entity.h"
#include "engine/frame/game.h"
#include "engine/platform/sdl_version.h"
#include "tests/e2e/harness.h"
#include "tests/engine/core/recording_world.h"

namespace {

using namespace std::chrono_literals;

// The frame's own Wayland buffers, in this process, on a Weston of the test's own.
class WaylandPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
        // What fontconfig, D-Bus, the title-bar plugin and Mesa keep until the process ends, on
        // threads of their own, would be reported as this process's leaks (see the Wayland cases,
        // which check the game's leaks on X11 instead). The Wayland cases run this presenter under
        // AddressSanitizer in the game.
        GTEST_SKIP() << "LeakSanitizer would report the Wayland libraries' memory as this test's";
#endif
        compositor.emplace(server.Display());
        // Set before SDL starts, while this process has no other thread that reads the environment.
        for (const auto& [name, value] : compositor->ClientEnvironment()) setenv(name.c_str(), value->c_str(), 1);
        unsetenv("DISPLAY");
        setenv("SDL_VIDEODRIVER", "wayland", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        square->Shape = "rectangle";
        square->Width = 10;
        square->Height = 10;
        square->Color = {200, 0, 0, 255};
        world->entities = {square};
        game.WindowWidth = 320;
        game.WindowHeight = 200;
        game.World = world;
    }

    // Passes of the render loop by hand, 16 ms apart, each after SDL's events: handled, or only
    // read from the compositor.
    void Passes(int count, bool handleEvents = true) {
        for (int pass = 0; pass < count; ++pass) {
            if (handleEvents) {
                game.DrainEvents();
            } else {
                SDL_PumpEvents();
            }
            game.Render();
            SDL_Delay(16);
        }
    }

    XServer server;
    std::optional<Compositor> compositor;
    std::shared_ptr<RecordingWorld> world = std::make_shared<RecordingWorld>();
    std::shared_ptr<BaseEntity> square = std::make_shared<BaseEntity>();
    Game game;
};

// The frame's own Wayland buffers, in this process, on a Weston of the test's own.
TEST_F(WaylandPresenterTest, BuffersMadeAnewForANewSizeGetTheFrameDrawnAndHandedOn) {
    game.CreateWindow();
    // The window's set-up asks for its picture a few times; then the frame stays on the screen.
    Passes(60);
    const int64_t settled = game.FramesShown;
    EXPECT_GE(settled, 1);
    Passes(10);
    EXPECT_EQ(game.FramesShown, settled) << "an unchanged frame was handed on";

    // SDL reads the compositor's answers, but the events that say the window changed size are
    // left in the queue: the buffers alone, made anew for the new size, must have the frame drawn
    // on them.
    SDL_SetWindowSize(game.Window, 480, 300);
    Passes(10, false);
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

// A frame handed on asks the compositor to call for the next one; until it calls, a changed
// frame is held back, and its call then ends SDL's wait for events with an event of its own
// where SDL leaves nothing behind for it.
TEST_F(WaylandPresenterTest, AChangedFrameWaitsForTheCompositorsCallWhichEndsTheWaitForEvents) {
    game.CreateWindow();
    Passes(60);
    for (int round = 0; round < 5; ++round) {
        const int64_t before = game.FramesShown;
        square->X += 10;
        // Handed on once the compositor has called for the last frame, which on a busy machine
        // may take a while.
        for (int pass = 0; pass < 300 && game.FramesShown == before; ++pass) Passes(1);
        ASSERT_EQ(game.FramesShown, before + 1) << "the compositor never called for a frame";
        // Nothing read from the compositor meanwhile: its call for this one cannot have come.
        square->X += 10;
        game.Render();
        EXPECT_EQ(game.FramesShown, before + 1) << "a frame was handed on before the compositor called for it";

        if (SdlWaylandWakesWithoutLeaking()) {
            SDL_Event event;
            bool called = false;
            while (!called && SDL_WaitEventTimeout(&event, 5000) == 1) {
                called = event.type >= SDL_USEREVENT;
                game.HandleEvent(event);
            }
            EXPECT_TRUE(called) << "the compositor's call brought no event";
            game.Render();
        } else {
            // This SDL would leak for an event pushed as it waits, and the game pushes none.
            for (int pass = 0; pass < 300 && game.FramesShown == before + 1; ++pass) Passes(1);
        }
        EXPECT_EQ(game.FramesShown, before + 2) << "the held frame was not handed on once called for";
    }
    game.CloseWindow(game.Window);
}

// The real loops, with a square that moves on every tick: where the compositor calls for a frame
// only after a tick's pass, the frame held back for it is drawn as it calls, before the next tick,
// unless that tick is due within half a pass. Weston calls once the last frame has reached its
// 60 Hz output; here a fifth to a half of the ticks were drawn so.
TEST_F(WaylandPresenterTest, AFrameHeldForTheCompositorIsDrawnAsItCallsBeforeTheNextTick) {
    if (!SdlWaylandWakesWithoutLeaking()) {
        GTEST_SKIP() << "SDL " << LinkedSdlVersion() << " would leak for an event pushed as it waits: the game "
                     << "pushes none, and a held frame waits for the next tick";
    }
    int ticks = 0;
    world->onTick = [&] {
        square->X = (square->X + 2) % 300;
        if (++ticks == 400) game.Quit = true;
    };
    game.Start();

    const std::vector<std::string> log = world->TakeLog(true);
    int seen = 0;
    int passesBetween = 0;
    int drawnBetweenTicks = 0;
    for (const std::string& entry : log) {
        if (entry == "Tick") {
            // From a settled window on.
            if (++seen > 30 && passesBetween >= 2) ++drawnBetweenTicks;
            passesBetween = 0;
        }
        if (entry == "GetLabels") ++passesBetween;
    }
    EXPECT_GE(drawnBetweenTicks, 10) << "no frame held for the compositor was drawn before the next tick";
}

}  // namespace
