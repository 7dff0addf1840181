#include <string>
#include <vector>

#include "tests/key_events.h"
#include "tests/zarvex/zarvex_test.h"
#include "zarvex/key_codes.h"

// The arrow keys through the real frame and the game's own binding: they steer as W, A, S and D,
// and the world never sees a code of its own for them.

namespace {

using ArrowKeysTest = ZarvexTest;

struct Step {
    bool press;
    SDL_Keycode key;
};

Step Down(SDL_Keycode key) { return {true, key}; }
Step Up(SDL_Keycode key) { return {false, key}; }

TEST_F(ArrowKeysTest, SteerAsTheLettersDoWithTheLettersInAnyOrder) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        int64_t velX, velY;
    } cases[] = {
        {"Up", {Down(SDLK_UP)}, 0, -6},
        {"Left", {Down(SDLK_LEFT)}, -6, 0},
        {"Down", {Down(SDLK_DOWN)}, 0, 6},
        {"Right", {Down(SDLK_RIGHT)}, 6, 0},
        {"W and Up, W let go", {Down(SDLK_w), Down(SDLK_UP), Up(SDLK_w)}, 0, -6},
        {"W and Up, Up let go", {Down(SDLK_w), Down(SDLK_UP), Up(SDLK_UP)}, 0, -6},
        {"Up and W, W let go", {Down(SDLK_UP), Down(SDLK_w), Up(SDLK_w)}, 0, -6},
        {"Up and W, Up let go", {Down(SDLK_UP), Down(SDLK_w), Up(SDLK_UP)}, 0, -6},
        {"A and Left, A let go", {Down(SDLK_a), Down(SDLK_LEFT), Up(SDLK_a)}, -6, 0},
        {"Down and S, Down let go", {Down(SDLK_DOWN), Down(SDLK_s), Up(SDLK_DOWN)}, 0, 6},
        {"D and Right, D let go", {Down(SDLK_d), Down(SDLK_RIGHT), Up(SDLK_d)}, 6, 0},
        // The letters' priority holds across the two sets: left over down over right over up.
        {"Up with A", {Down(SDLK_UP), Down(SDLK_a)}, -6, 0},
        {"W with Left", {Down(SDLK_w), Down(SDLK_LEFT)}, -6, 0},
        {"Right with S", {Down(SDLK_RIGHT), Down(SDLK_s)}, 0, 6},
        {"D with Down", {Down(SDLK_d), Down(SDLK_DOWN)}, 0, 6},
        {"Up with D", {Down(SDLK_UP), Down(SDLK_d)}, 6, 0},
        // Down held alone, then Left pressed and let go: down again.
        {"Down, Left let go", {Down(SDLK_DOWN), Down(SDLK_LEFT), Up(SDLK_LEFT)}, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = RunningWorld();
        world->Player->X = 600;
        world->Player->Y = 300;
        Game game;
        game.World = world;
        game.KeyboardKeys = ZarvexKeyboardKeys();
        for (const Step& step : c.steps) game.HandleEvent(step.press ? Press(step.key) : Release(step.key));
        game.Tick();
        EXPECT_EQ(world->Player->VelX, c.velX);
        EXPECT_EQ(world->Player->VelY, c.velY);
        for (const int64_t arrow : {kKeyUp, kKeyLeft, kKeyDown, kKeyRight}) EXPECT_FALSE(world->IsKeyDown(arrow));
    }
}

TEST_F(ArrowKeysTest, LettingGoOfBothEndsTheHold) {
    auto world = RunningWorld();
    Game game;
    game.World = world;
    game.KeyboardKeys = ZarvexKeyboardKeys();
    for (const SDL_Event& event : {Press(SDLK_UP), Press(SDLK_w), Release(SDLK_w), Release(SDLK_UP)}) {
        game.HandleEvent(event);
    }
    EXPECT_FALSE(world->IsKeyDown(kKeyW));
}

}  // namespace
