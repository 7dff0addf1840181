/*
 * Checks the player's Tick on its own, with keys marked in the world by code and not sent as
 * events. A Tick moves by the velocity left from before, kept within the window, and the held keys
 * set the velocity for the next one, so steering shows in the position one tick later.
 */
#include <set>
#include <utility>

#include "tests/zarvex/zarvex_test.h"
#include "zarvex/key_codes.h"

namespace {

using PlayerTest = ZarvexTest;

// The first tick still moves right, from x 0 to 6, though S is down; the next two move down by 6
// each, to y 12.
TEST_F(PlayerTest, MovesByTheOldVelocityBeforeItSteers) {
    auto world = RunningWorld();
    Player& player = *world->Player;
    world->MarkKeyDown(kKeyS);
    player.Tick(*world);
    EXPECT_EQ(std::make_pair(player.X, player.Y), std::make_pair(int64_t{6}, int64_t{0}));
    EXPECT_EQ(std::make_pair(player.VelX, player.VelY), std::make_pair(int64_t{0}, int64_t{6}));
    world->MarkKeyUp(kKeyS);
    player.Tick(*world);
    player.Tick(*world);
    // Released keys change nothing: it keeps going down.
    EXPECT_EQ(std::make_pair(player.X, player.Y), std::make_pair(int64_t{6}, int64_t{12}));
}

// A wins over S, S over D and D over W. The winner sets one axis to 6 or -6 and the other to 0, so
// there is no diagonal: W and D give (6, 0). With none of the four held, the starting (6, 0)
// stays.
TEST_F(PlayerTest, HeldKeysSteerWithAFixedPriority) {
    const struct {
        const char* name;
        std::set<int64_t> keys;
        int64_t velX, velY;
    } cases[] = {
        {"none", {}, 6, 0},
        {"W", {kKeyW}, 0, -6},
        {"D", {kKeyD}, 6, 0},
        {"S", {kKeyS}, 0, 6},
        {"A", {kKeyA}, -6, 0},
        {"W and D", {kKeyW, kKeyD}, 6, 0},
        {"D and S", {kKeyD, kKeyS}, 0, 6},
        {"W and S", {kKeyW, kKeyS}, 0, 6},
        {"S and A", {kKeyS, kKeyA}, -6, 0},
        {"W and A", {kKeyW, kKeyA}, -6, 0},
        {"all four", {kKeyW, kKeyA, kKeyS, kKeyD}, -6, 0},
        {"other keys only", {kKeyReturn, 'x'}, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = RunningWorld();
        world->Player->X = 600;
        world->Player->Y = 300;
        for (int64_t key : c.keys) world->MarkKeyDown(key);
        world->Player->Tick(*world);
        EXPECT_EQ(world->Player->VelX, c.velX);
        EXPECT_EQ(world->Player->VelY, c.velY);
    }
}

// From 1258 a step of 6 would reach 1264 and is cut to 1260. Unlike an enemy, the player does not
// turn back: it keeps pressing against the edge until a key steers it away.
TEST_F(PlayerTest, StaysInsideTheWindowWithItsVelocityKept) {
    const struct {
        int64_t x, y, velX, velY, xAfter, yAfter;
    } cases[] = {
        {1258, 300, 6, 0, 1260, 300}, {1260, 300, 6, 0, 1260, 300}, {3, 300, -6, 0, 0, 300}, {0, 300, -6, 0, 0, 300},
        {600, 697, 0, 6, 600, 700},   {600, 700, 0, 6, 600, 700},   {600, 5, 0, -6, 600, 0}, {600, 0, 0, -6, 600, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from (" << c.x << ", " << c.y << ") by (" << c.velX << ", " << c.velY
                                        << ")");
        auto world = RunningWorld();
        Player& player = *world->Player;
        player.X = c.x;
        player.Y = c.y;
        player.VelX = c.velX;
        player.VelY = c.velY;
        player.Tick(*world);
        EXPECT_EQ(player.X, c.xAfter);
        EXPECT_EQ(player.Y, c.yAfter);
        EXPECT_EQ(player.VelX, c.velX);
        EXPECT_EQ(player.VelY, c.velY);
    }
}

TEST_F(PlayerTest, StandsStillWhilePausedOrDead) {
    for (const auto& [paused, died] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        SCOPED_TRACE(testing::Message() << "paused " << paused << ", died " << died);
        auto world = RunningWorld();
        world->IsPaused = paused;
        world->IsDied = died;
        // With S held, a tick that steered would show as VelY 6, and one that moved as X 6.
        world->MarkKeyDown(kKeyS);
        world->Player->Tick(*world);
        EXPECT_EQ(world->Player->X, 0);
        EXPECT_EQ(world->Player->VelX, 6);
        EXPECT_EQ(world->Player->VelY, 0);
    }
}

}  // namespace
