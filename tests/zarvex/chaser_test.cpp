/*
 * Checks how the chaser steers, touches and stops, mostly by calling its Tick directly so that the
 * player stays where the test put it. One Tick picks a velocity for each axis, moves by it at once
 * and then tests for contact. A death or a pause holds it still.
 */
#include "tests/zarvex/zarvex_test.h"

namespace {

using ChaserTest = ZarvexTest;

// The two start in opposite corners: the chaser goes from (1260, 700) to (1258, 698), the player
// from x 0 to 6.
TEST_F(ChaserTest, FirstTickHeadsDiagonallyForThePlayer) {
    auto world = RunningWorld();
    Game game;
    game.World = world;
    game.Tick();
    EXPECT_EQ(world->Player->X, 6);
    EXPECT_EQ(world->Chaser->X, 1258);
    EXPECT_EQ(world->Chaser->Y, 698);
    EXPECT_EQ(world->Chaser->VelX, -2);
    EXPECT_EQ(world->Chaser->VelY, -2);
}

// A gap of 3 on an axis is stepped down to 1, while a gap of 2 gives velocity 0 there, so the
// chaser never steps past the player on that axis.
TEST_F(ChaserTest, StepsOnlyWhileFartherThanItsSpeed) {
    // The player sits at (600, 300); the chaser starts at an offset from it on one axis.
    const struct {
        int64_t offsetX, offsetY, velX, velY;
    } cases[] = {
        {2, 100, 0, -2}, {3, 100, -2, -2}, {-3, 100, 2, -2}, {-2, 100, 0, -2}, {0, 100, 0, -2},
        {100, 2, -2, 0}, {100, 3, -2, -2}, {100, -3, -2, 2}, {100, 0, -2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset (" << c.offsetX << ", " << c.offsetY << ")");
        auto world = RunningWorld();
        world->Player->X = 600;
        world->Player->Y = 300;
        Chaser& chaser = *world->Chaser;
        chaser.X = 600 + c.offsetX;
        chaser.Y = 300 + c.offsetY;
        chaser.Tick(*world);
        EXPECT_EQ(chaser.VelX, c.velX);
        EXPECT_EQ(chaser.VelY, c.velY);
        EXPECT_EQ(chaser.X, 600 + c.offsetX + c.velX);
        EXPECT_EQ(chaser.Y, 300 + c.offsetY + c.velY);
    }
}

// The step turns -22 into -20, where the edges just meet, and that counts from the left or above
// only; 22 becomes 20 and does not count. From 21 the step leaves 19, a real overlap.
TEST_F(ChaserTest, TouchesFromTheLeftAndAboveButNotFromTheRightAndBelow) {
    // Each chaser starts 22 pixels off and steps 2 closer before it tests.
    const struct {
        int64_t offsetX, offsetY;
        bool dies;
    } cases[] = {{-22, 0, true}, {22, 0, false}, {0, -22, true}, {0, 22, false}, {-21, 0, true}, {21, 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset (" << c.offsetX << ", " << c.offsetY << ")");
        printed.clear();
        auto world = RunningWorld();
        world->Player->X = 600;
        world->Player->Y = 300;
        world->Chaser->X = 600 + c.offsetX;
        world->Chaser->Y = 300 + c.offsetY;
        world->Chaser->Tick(*world);
        EXPECT_EQ(world->IsDied, c.dies);
        EXPECT_EQ(printed, c.dies ? DeathMessage(0) : "");
    }
}

TEST_F(ChaserTest, StandsStillAfterADeathAndReportsItOnce) {
    auto world = RunningWorld();
    world->Player->X = 600;
    world->Player->Y = 300;
    world->Chaser->X = 590;
    world->Chaser->Y = 300;
    for (int tick = 0; tick < 3; ++tick) world->Chaser->Tick(*world);
    EXPECT_EQ(world->Chaser->X, 592);
    EXPECT_EQ(printed, DeathMessage(0));

    // At 592 it still overlaps the player, so here only the pause holds back a second message.
    world->IsDied = false;
    world->IsPaused = true;
    world->Chaser->Tick(*world);
    EXPECT_EQ(world->Chaser->X, 592);
    EXPECT_EQ(printed, DeathMessage(0));
}

}  // namespace
