#include "tests/key_events.h"
#include "tests/zarvex/zarvex_test.h"

namespace {

using GameSimulationTest = ZarvexTest;

// A whole run through the real frame, with no key steering: the player runs right along the top
// edge, scores the point on its way, gets pinned at the right edge and is caught by the chaser
// coming up from the bottom-right corner. The figures were worked out by hand from the rules.
TEST_F(GameSimulationTest, RunScoreDeathAndRestart) {
    const ScriptedRandom draws({
        300, 0,                   // first point, in the player's way
        1, 1, 0, 600, 1000, 600,  // the score: a vertical enemy at (0, 600) moving down; point to (1000, 600)
        800, 500,                 // the restart's point
    });
    auto world = NewZarvexWorld();
    Game game;
    game.World = world;
    game.HandleEvent(Press(SDLK_RETURN));
    game.HandleEvent(Release(SDLK_RETURN));

    // Tick 47: the player reaches x 282 and scores. Tick 157/158: the chaser, moving up-left,
    // meets the player's column and turns to follow it right. Tick 210: the player is pinned at
    // x 1260. Tick 314: the chaser is at x 1258. Tick 341: its y falls to 18 and it touches.
    for (int tick = 0; tick < 400; ++tick) game.Tick();

    EXPECT_EQ(printed, "Score: 1\n" + DeathMessage(1));
    EXPECT_EQ(world->Player->X, 1260);
    EXPECT_EQ(world->Player->Y, 0);
    EXPECT_EQ(world->Chaser->X, 1258);
    EXPECT_EQ(world->Chaser->Y, 18);
    EXPECT_EQ(world->Point->X, 1000);
    EXPECT_EQ(world->Point->Y, 600);
    // The enemy moved in ticks 48 to 340: down to 700, up to 0, and 25 steps down again.
    ASSERT_EQ(world->Entities.size(), 4u);
    EXPECT_EQ(world->Entities[3]->GetX(), 0);
    EXPECT_EQ(world->Entities[3]->GetY(), 75);
    EXPECT_EQ(world->Entities[3]->GetVelY(), 3);

    // Return restarts with S held from before the restart: the new player moves right once, then down.
    game.HandleEvent(Press(SDLK_s));
    game.HandleEvent(Press(SDLK_RETURN));
    for (int tick = 0; tick < 3; ++tick) game.Tick();
    EXPECT_EQ(world->Entities.size(), 3u);
    EXPECT_EQ(world->Player->Points, 0);
    EXPECT_EQ(world->Player->X, 6);
    EXPECT_EQ(world->Player->Y, 12);
    EXPECT_EQ(world->Chaser->X, 1254);
    EXPECT_EQ(world->Chaser->Y, 694);
    EXPECT_EQ(world->Point->X, 800);
    EXPECT_EQ(world->Point->Y, 500);
    EXPECT_EQ(draws.Remaining(), 0u);
}

}  // namespace
