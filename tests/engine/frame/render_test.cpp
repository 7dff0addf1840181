#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/base_entity.h"
#include "engine/frame/game.h"
#include "engine/platform/console.h"
#include "tests/engine/core/recording_world.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Render on a real window of SDL's offscreen driver, through the window-surface presenter. The
// window's surface keeps what was last drawn on it, so a mark painted over it shows whether a
// pass drew: a pass that draws paints the whole frame again, one that does not leaves the mark.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Through the environment, which SDL 2 and SDL 3 under sdl2-compat read alike; this
        // process has no other thread yet.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The window surface in plain memory, as the game's is on X11, not a texture of Mesa's
        // software OpenGL.
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        SetConsoleSink([](std::string_view) {});
#if defined(__SANITIZE_ADDRESS__)
        // SDL_Quit unloads the libraries that SDL_Init loaded, and what they kept then shows as
        // leaks from no known module, which no suppression can name; allocations made while SDL
        // runs are not counted.
        __lsan_disable();
#endif
        game.WindowWidth = 64;
        game.WindowHeight = 48;
        game.WindowTitle = "Render test";
        game.World = world;
        game.CreateWindow();
        entity->Shape = "rectangle";
        entity->Width = 10;
        entity->Height = 10;
        entity->Color = {200, 0, 0, 255};
        world->entities = {entity};
    }
    void TearDown() override {
        SetConsoleSink(nullptr);
        game.CloseWindow(game.Window);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }

    SDL_Surface* Surface() const { return SDL_GetWindowSurface(game.Window); }
    uint32_t Pixel(int x, int y) const {
        SDL_Surface* surface = Surface();
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    void Mark() { SDL_FillRect(Surface(), nullptr, SDL_MapRGB(Surface()->format, 255, 255, 255)); }
    // Whether the last pass left the mark where no entity is.
    bool Marked() const { return Pixel(60, 40) == SDL_MapRGB(Surface()->format, 255, 255, 255); }

    void WindowEvent(uint8_t what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        game.HandleEvent(event);
    }

    std::shared_ptr<RecordingWorld> world = std::make_shared<RecordingWorld>();
    std::shared_ptr<BaseEntity> entity = std::make_shared<BaseEntity>();
    Game game;
};

// A frame is drawn, and handed on, when what it records differs from the frame on the screen or
// the screen lost its picture; otherwise the pass reads the entities and draws nothing.
TEST_F(RenderTest, AFrameIsDrawnOnlyWhenTheScreenNeedsIt) {
    const struct {
        const char* name;
        std::function<void()> change;
        bool drawn;
    } cases[] = {
        {"nothing", [] {}, false},
        {"only the colour", [&] { entity->Color.B = 1; }, true},
        {"only the place", [&] { entity->X = 1; }, true},
        {"an entity that draws nothing",
         [&] {
             auto unknown = std::make_shared<BaseEntity>();
             unknown->Shape = "triangle";
             world->entities.push_back(unknown);
         },
         false},
        {"exposed", [&] { WindowEvent(SDL_WINDOWEVENT_EXPOSED); }, true},
        {"resized", [&] { WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED); }, true},
        {"shown", [&] { WindowEvent(SDL_WINDOWEVENT_SHOWN); }, true},
        {"focus gained", [&] { WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); }, true},
        {"focus lost", [&] { WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); }, true},
        {"moved", [&] { WindowEvent(SDL_WINDOWEVENT_MOVED); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        entity->X = 0;
        entity->Color = {200, 0, 0, 255};
        world->entities = {entity};
        // A fresh picture, which the screen then holds.
        WindowEvent(SDL_WINDOWEVENT_EXPOSED);
        game.Render();
        Mark();
        game.Render();
        ASSERT_TRUE(Marked()) << "an unchanged frame was drawn";
        const int64_t shownBefore = game.FramesShown;
        c.change();
        world->log.clear();
        Mark();
        game.Render();
        EXPECT_EQ(Marked(), !c.drawn);
        EXPECT_EQ(game.FramesShown - shownBefore, c.drawn ? 1 : 0);
        EXPECT_EQ(world->log, std::vector<std::string>{"GetEntities"}) << "the entities were not read";
        if (c.drawn) {
            EXPECT_EQ(Pixel(static_cast<int>(entity->X) + 5, 5),
                      SDL_MapRGBA(Surface()->format, entity->Color.R, entity->Color.G, entity->Color.B, 255));
        }
    }
}

}  // namespace
