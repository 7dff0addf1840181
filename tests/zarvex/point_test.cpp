#include <memory>

#include "tests/zarvex/zarvex_test.h"

namespace {

using PointTest = ZarvexTest;

TEST_F(PointTest, ScoringAddsAPointAnEnemyAndMovesThePointEvenWhilePaused) {
    // The first point lands on the player, so the very first tick scores although the game is
    // still paused.
    const ScriptedRandom draws({0, 0, 1, 0, 100, 200, 300, 400});
    auto world = NewZarvexWorld();
    Game game;
    game.World = world;
    game.Tick();

    EXPECT_EQ(world->Player->Points, 1);
    EXPECT_EQ(printed, "Score: 1\n");
    ASSERT_EQ(world->Entities.size(), 4u);
    const auto enemy = std::dynamic_pointer_cast<Enemy>(world->Entities[3]);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(enemy->X, 100);
    EXPECT_EQ(enemy->Y, 200);
    EXPECT_EQ(enemy->VelX, 0);
    EXPECT_EQ(enemy->VelY, -3);
    EXPECT_EQ(world->Point->X, 300);
    EXPECT_EQ(world->Point->Y, 400);
    EXPECT_EQ(draws.Remaining(), 0u);

    // The new enemy stays frozen until the game is unpaused.
    game.Tick();
    EXPECT_EQ(enemy->Y, 200);
}

TEST_F(PointTest, ScoresAfterTheChaserEndedTheRunInTheSameTick) {
    auto world = RunningWorld(520, 490);
    world->Player->X = 500;
    world->Player->Y = 500;  // moves to (506, 500), touching the point
    world->Chaser->X = 484;  // steps to 486, touching the player from the left
    world->Chaser->Y = 500;
    const ScriptedRandom draws({0, 1, 10, 10, 700, 100});
    Game game;
    game.World = world;
    game.Tick();
    EXPECT_EQ(printed, DeathMessage(0) + "Score: 1\n");
    EXPECT_EQ(world->Entities.size(), 4u);
}

TEST_F(PointTest, TouchUsesTheBoxWithThePointAsking) {
    // The point is at (600, 300), the player at an offset from it; the world is paused, so only
    // the point acts.
    const struct {
        int64_t offsetX, offsetY;
        bool scores;
    } cases[] = {{40, 0, true}, {-20, 0, false}, {0, 40, true}, {0, -20, false}, {40, 40, true}, {-19, -19, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "player offset (" << c.offsetX << ", " << c.offsetY << ")");
        auto world = RunningWorld();
        world->IsPaused = true;
        world->Player->X = 600 + c.offsetX;
        world->Player->Y = 300 + c.offsetY;
        const ScriptedRandom draws({0, 0, 0, 0, 0, 0});
        world->Point->Tick(*world);
        EXPECT_EQ(world->Player->Points, c.scores ? 1 : 0);
    }
}

TEST_F(PointTest, PunchKeepsTheWholeDiscInsideTheWindow) {
    auto world = RunningWorld();
    {
        const ScriptedRandom draws({1239, 679});
        world->Point->Punch();
        EXPECT_EQ(world->Point->X, 1239);
        EXPECT_EQ(world->Point->Y, 679);
    }
    for (const auto& outOfRange : {std::vector<int64_t>{1240, 0}, std::vector<int64_t>{0, 680}}) {
        const ScriptedRandom draws(outOfRange);
        EXPECT_THROW(world->Point->Punch(), std::logic_error);
    }
}

}  // namespace
