/*
 * Checks how enemies are made from random draws, and how they move, turn at the edges and kill.
 * NewEnemy gets its draws from a script, so the outcome of each case is known; the other tests set
 * up an Enemy by hand and tick it. A Tick moves first, then tests for contact and marks the death
 * in the world, whose paused and died flags hold enemies still.
 */
#include <utility>
#include <vector>

#include "tests/zarvex/zarvex_test.h"

namespace {

using EnemyTest = ZarvexTest;

// The first draw picks the axis (1 vertical, 0 horizontal), the second the direction (1 gives 3, 0
// gives -3), then come x and y. So 1, 0, 5, 7 is an enemy at (5, 7) with velocity (0, -3).
TEST_F(EnemyTest, FourDrawsGiveAxisDirectionAndPlace) {
    const struct {
        std::vector<int64_t> draws;
        int64_t x, y, velX, velY;
    } cases[] = {
        {{1, 1, 5, 7}, 5, 7, 0, 3},
        {{1, 0, 5, 7}, 5, 7, 0, -3},
        {{0, 1, 5, 7}, 5, 7, 3, 0},
        {{0, 0, 1259, 699}, 1259, 699, -3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "draws " << testing::PrintToString(c.draws));
        const ScriptedRandom draws(c.draws);
        const auto enemy = NewEnemy();
        EXPECT_EQ(enemy->X, c.x);
        EXPECT_EQ(enemy->Y, c.y);
        EXPECT_EQ(enemy->VelX, c.velX);
        EXPECT_EQ(enemy->VelY, c.velY);
        EXPECT_EQ(enemy->Width, 20);
        EXPECT_EQ(enemy->Height, 20);
        EXPECT_EQ(enemy->Color, (Color{255, 0, 0, 255}));
        EXPECT_EQ(enemy->Shape, "rectangle");
        EXPECT_EQ(draws.Remaining(), 0u);
    }
    // The start range stops one short of the reachable edge.
    const ScriptedRandom beyond({0, 0, 1260, 0});
    // An x of 1259 was accepted above; 1260 makes the call throw.
    EXPECT_THROW(NewEnemy(), std::logic_error);
}

// A step past an edge is cut back to it and reverses the velocity: 1258 + 3 is 1261, which becomes
// 1260 with -3. Landing exactly on the edge does not reverse yet, so from 1257 the enemy ends two
// ticks at 1260 before it leaves.
TEST_F(EnemyTest, TurnsBackAtTheEdges) {
    using Steps = std::vector<std::pair<int64_t, int64_t>>;  // position and velocity after each tick
    const struct {
        const char* name;
        bool vertical;
        int64_t start, velocity;
        Steps steps;
    } cases[] = {
        {"right edge", false, 1258, 3, {{1260, -3}, {1257, -3}}},
        {"exact arrival at the right edge", false, 1257, 3, {{1260, 3}, {1260, -3}, {1257, -3}}},
        {"left edge", false, 2, -3, {{0, 3}, {3, 3}}},
        {"exact arrival at the left edge", false, 3, -3, {{0, -3}, {0, 3}, {3, 3}}},
        {"bottom edge", true, 698, 3, {{700, -3}, {697, -3}}},
        {"exact arrival at the bottom edge", true, 697, 3, {{700, 3}, {700, -3}, {697, -3}}},
        {"top edge", true, 1, -3, {{0, 3}, {3, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = RunningWorld();  // the player is at (0, 0), out of reach
        Enemy enemy;
        enemy.Width = 20;
        enemy.Height = 20;
        enemy.X = c.vertical ? 600 : c.start;
        enemy.Y = c.vertical ? c.start : 300;
        (c.vertical ? enemy.VelY : enemy.VelX) = c.velocity;
        for (const auto& [position, velocity] : c.steps) {
            enemy.Tick(*world);
            EXPECT_EQ(c.vertical ? enemy.Y : enemy.X, position);
            EXPECT_EQ(c.vertical ? enemy.VelY : enemy.VelX, velocity);
            // The other axis never changes.
            EXPECT_EQ(c.vertical ? enemy.X : enemy.Y, c.vertical ? 600 : 300);
        }
        EXPECT_FALSE(world->IsDied);
    }
}

// Edges that just meet count on one side only: at offset 20 the player's left edge lies on the
// enemy's right edge, 620, and the run ends; at -20, the mirrored case, it does not.
TEST_F(EnemyTest, ContactEndsTheRunWithTheEnemyAsking) {
    // A standing enemy at (600, 300) and the player at an offset from it.
    const struct {
        int64_t offsetX, offsetY;
        bool dies;
    } cases[] = {{20, 0, true}, {-20, 0, false}, {0, 20, true}, {0, -20, false}, {20, 20, true}, {0, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "player offset (" << c.offsetX << ", " << c.offsetY << ")");
        auto world = RunningWorld();
        world->Player->X = 600 + c.offsetX;
        world->Player->Y = 300 + c.offsetY;
        Enemy enemy;
        enemy.X = 600;
        enemy.Y = 300;
        enemy.Width = 20;
        enemy.Height = 20;
        enemy.Tick(*world);
        EXPECT_EQ(world->IsDied, c.dies);
    }
}

TEST_F(EnemyTest, WhilePausedItNeitherMovesNorKillsThenMovesBeforeItTests) {
    auto world = RunningWorld();
    world->IsPaused = true;
    world->Player->X = 600;
    world->Player->Y = 300;
    auto enemy = std::make_shared<Enemy>();
    enemy->X = 581;  // overlapping the player, moving away from it
    enemy->Y = 300;
    enemy->Width = 20;
    enemy->Height = 20;
    enemy->VelX = -3;
    enemy->Tick(*world);
    EXPECT_EQ(enemy->X, 581);
    EXPECT_FALSE(world->IsDied);

    world->IsPaused = false;
    enemy->Tick(*world);
    // At 581 its right edge was 601, inside the player; after the step it is 598, short of 600. A
    // test made before the move would have ended the run.
    EXPECT_EQ(enemy->X, 578);  // moved out of reach first, then tested
    EXPECT_FALSE(world->IsDied);
}

TEST_F(EnemyTest, SeveralEnemiesTouchingInOneTickGiveOneMessage) {
    auto world = RunningWorld();
    world->Player->Points = 3;
    // At x 0, 5 and 10 all three overlap the player near the top-left corner, so each would kill
    // if the first death did not stop the rest.
    for (int i = 0; i < 3; ++i) {
        auto enemy = std::make_shared<Enemy>();
        enemy->X = 5 * i;
        enemy->Width = 20;
        enemy->Height = 20;
        enemy->VelY = 3;
        world->Entities.push_back(enemy);
    }
    world->Chaser->X = 1000;  // far away
    Game game;
    game.World = world;
    game.Tick();
    EXPECT_TRUE(world->IsDied);
    EXPECT_EQ(printed, DeathMessage(3));
    // The first enemy moved and killed; the others, ticked after the death, stood still.
    EXPECT_EQ(world->Entities[3]->GetY(), 3);
    EXPECT_EQ(world->Entities[4]->GetY(), 0);
    // A further tick after the death must neither move the first enemy past 3 nor print again.
    game.Tick();
    EXPECT_EQ(world->Entities[3]->GetY(), 3);
    EXPECT_EQ(printed, DeathMessage(3));
}

}  // namespace
