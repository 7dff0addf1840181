#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/base_entity.h"
#include "tests/engine/offscreen_game.h"
#include "tests/key_events.h"

namespace {

// Render on a real window of SDL's offscreen driver, through the window-surface presenter. The
// window's surface keeps what was last drawn on it, so a mark painted over it shows whether a
// pass drew: a pass that draws paints the whole frame again, one that does not leaves the mark.
class RenderTest : public OffscreenGameTest {
protected:
    RenderTest() : OffscreenGameTest(64, 48) {}
    void SetUp() override {
        OffscreenGameTest::SetUp();
        entity->Shape = "rectangle";
        entity->Width = 10;
        entity->Height = 10;
        entity->Color = {200, 0, 0, 255};
        world->entities = {entity};
    }

    SDL_Surface* Surface() const { return SDL_GetWindowSurface(game.Window); }
    uint32_t Pixel(int x, int y) const {
        SDL_Surface* surface = Surface();
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    void Mark() { SDL_FillRect(Surface(), nullptr, SDL_MapRGB(Surface()->format, 255, 255, 255)); }
    // Whether the last pass left the mark at (x, y).
    bool MarkedAt(int x, int y) const { return Pixel(x, y) == SDL_MapRGB(Surface()->format, 255, 255, 255); }

    std::shared_ptr<BaseEntity> entity = std::make_shared<BaseEntity>();
};

// A frame is drawn, and handed on, when what it records differs from the frame on the screen,
// where it differs; or whole when the screen lost its picture. Otherwise the pass reads the
// labels and entities and draws nothing.
TEST_F(RenderTest, AFrameIsDrawnWhereTheScreenNeedsItAndWholeWhereThePictureWasLost) {
    const struct {
        const char* name;
        std::function<void()> change;
        bool drawn;
        bool whole;
    } cases[] = {
        {"nothing", [] {}, false, false},
        {"only the colour", [&] { entity->Color.B = 1; }, true, false},
        {"only the place", [&] { entity->X = 1; }, true, false},
        {"an entity that draws nothing",
         [&] {
             auto unknown = std::make_shared<BaseEntity>();
             unknown->Shape = "triangle";
             world->entities.push_back(unknown);
         },
         false, false},
        {"exposed", [&] { WindowEvent(SDL_WINDOWEVENT_EXPOSED); }, true, true},
        {"resized", [&] { WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED); }, true, true},
        {"shown", [&] { WindowEvent(SDL_WINDOWEVENT_SHOWN); }, true, true},
        {"focus gained", [&] { WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED); }, true, true},
        {"focus lost", [&] { WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); }, true, true},
        {"moved", [&] { WindowEvent(SDL_WINDOWEVENT_MOVED); }, false, false},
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
        ASSERT_TRUE(MarkedAt(5, 5)) << "an unchanged frame was drawn";
        const int64_t shownBefore = game.FramesShown;
        c.change();
        world->log.clear();
        Mark();
        game.Render();
        EXPECT_EQ(MarkedAt(5, 5), !c.drawn) << "where the entity is";
        EXPECT_EQ(MarkedAt(60, 40), !c.whole) << "where no entity is, and nothing changed";
        EXPECT_EQ(game.FramesShown - shownBefore, c.drawn ? 1 : 0);
        EXPECT_EQ(world->log, (std::vector<std::string>{"GetLabels", "GetEntities"}))
            << "the labels and entities were not read";
        if (c.drawn) {
            EXPECT_EQ(Pixel(static_cast<int>(entity->X) + 5, 5),
                      SDL_MapRGBA(Surface()->format, entity->Color.R, entity->Color.G, entity->Color.B, 255));
        }
    }
}

// A label's glyphs lie beneath the entities, and a label that comes is drawn over its own box
// alone. The world hears whether the sound is muted.
TEST_F(RenderTest, ALabelIsDrawnBeneathTheEntitiesAndOnlyWhereItIs) {
    const Color grey{90, 90, 90, 255};
    WindowEvent(SDL_WINDOWEVENT_EXPOSED);
    game.Render();
    Mark();
    // An "A" of dots 2 wide: its top stroke runs from (7, 5) to (12, 6), over the entity's corner.
    world->labels = {{"A", 5, 5, 2, grey}};
    game.HandleEvent(Press(SDLK_m));
    game.Render();
    EXPECT_EQ(Pixel(8, 5), SDL_MapRGB(Surface()->format, 200, 0, 0)) << "the label covers the entity";
    EXPECT_EQ(Pixel(12, 6), SDL_MapRGB(Surface()->format, 90, 90, 90)) << "the label is not drawn";
    EXPECT_TRUE(MarkedAt(30, 30)) << "drawn beyond the label's box";
    EXPECT_TRUE(world->lastState.soundMuted);
}

}  // namespace
