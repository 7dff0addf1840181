/*
 * Pins down the world's rules: the cast a new world starts with, how Return, Escape and a lost
 * focus move it between paused, running and dead, what a restart replaces and keeps, and how held
 * keys are tracked. The tests set the world's state directly, send one event and compare what
 * comes out. A ScriptedRandom alive while a world or point is made supplies the point's X and then
 * its Y, so it has to be declared first, with two more numbers for a restart. The fixture gathers
 * the printed text in one string.
 */
#include "zarvex/world.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/core/recording_world.h"
#include "tests/zarvex/zarvex_test.h"
#include "zarvex/chaser.h"
#include "zarvex/key_codes.h"
#include "zarvex/player.h"
#include "zarvex/point.h"

namespace {

using WorldTest = ZarvexTest;

TEST_F(WorldTest, NewWorldIsPausedAliveWithTheCastInOrder) {
    // The largest position a first point can have: 1280 - 40 - 1 = 1239 across and 720 - 40 - 1 =
    // 679 down.
    ScriptedRandom draws({1239, 679});
    auto world = NewZarvexWorld();
    EXPECT_TRUE(world->IsPaused);
    EXPECT_FALSE(world->IsDied);
    EXPECT_TRUE(world->KeysDown.empty());
    ASSERT_EQ(world->Entities.size(), 3u);
    EXPECT_EQ(world->Entities[0], world->Player);
    EXPECT_EQ(world->Entities[1], world->Chaser);
    EXPECT_EQ(world->Entities[2], world->Point);
    // Compares addresses, so a getter that gave back a copy of the list would fail.
    EXPECT_EQ(&world->GetEntities(), &world->Entities);
    // Making the world takes exactly two draws; one more or fewer would shift the numbers of every
    // scripted test.
    EXPECT_EQ(draws.Remaining(), 0u);
}

TEST_F(WorldTest, CastStartsWithItsTableValues) {
    ScriptedRandom draws({1239, 679});
    const auto player = NewPlayer();
    const auto chaser = NewChaser();
    const auto point = NewPoint();

    struct Expected {
        const char* name;
        // A reference, so the three entities above have to outlive the table.
        const BaseEntity& entity;
        int64_t x, y, width, height, velX, velY;
        Color color;
        const char* shape;
    } const cases[] = {
        {"player", *player, 0, 0, 20, 20, 6, 0, {0, 136, 255, 255}, "rectangle"},
        {"chaser", *chaser, 1260, 700, 20, 20, 0, 0, {255, 145, 0, 255}, "rectangle"},
        {"point", *point, 1239, 679, 40, 40, 0, 0, {0, 247, 124, 255}, "circle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.entity.X, c.x);
        EXPECT_EQ(c.entity.Y, c.y);
        EXPECT_EQ(c.entity.Width, c.width);
        EXPECT_EQ(c.entity.Height, c.height);
        EXPECT_EQ(c.entity.VelX, c.velX);
        EXPECT_EQ(c.entity.VelY, c.velY);
        EXPECT_EQ(c.entity.Color, c.color);
        EXPECT_EQ(c.entity.Shape, c.shape);
        EXPECT_EQ(c.entity.EntityName, "");
        EXPECT_EQ(c.entity.EntityType, "");
    }
    EXPECT_EQ(player->Speed, 6);
    EXPECT_EQ(player->Points, 0);
    EXPECT_EQ(chaser->Speed, 2);
}

TEST_F(WorldTest, FirstPointLiesWithinTheWindow) {
    {
        // The inner scope ends this script before the next one is made.
        ScriptedRandom lowest({0, 0});
        const auto point = NewPoint();
        EXPECT_EQ(point->X, 0);
        EXPECT_EQ(point->Y, 0);
    }
    // The scripted source refuses a value not below the bound asked for: 1240 and 680 are out.
    for (const auto& outOfRange : {std::vector<int64_t>{1240, 0}, std::vector<int64_t>{0, 680}}) {
        ScriptedRandom draws(outOfRange);
        EXPECT_THROW(NewPoint(), std::logic_error);
    }
    // No script is alive here, so the points come from the ordinary random source and are held to
    // the same bounds.
    for (int i = 0; i < 1000; ++i) {
        const auto point = NewPoint();
        ASSERT_GE(point->X, 0);
        ASSERT_LE(point->X, 1239);
        ASSERT_GE(point->Y, 0);
        ASSERT_LE(point->Y, 679);
    }
}

// One row: the state before the key, the key, and the state after it. A restart is told by the
// world having another Player object, since the flags alone look the same as after an unpause.
struct StateCase {
    const char* name;
    bool paused, died;
    int64_t key;
    bool pausedAfter, diedAfter, restarted;
};

// Escape flips the pause even when dead and never revives; Return clears the pause and, when dead,
// also restarts.
TEST_F(WorldTest, ReturnAndEscapeFollowTheStateTable) {
    const StateCase cases[] = {
        {"start, Return", true, false, kKeyReturn, false, false, false},
        {"start, Escape", true, false, kKeyEscape, false, false, false},
        {"running, Return", false, false, kKeyReturn, false, false, false},
        {"running, Escape", false, false, kKeyEscape, true, false, false},
        {"dead, Return", false, true, kKeyReturn, false, false, true},
        {"dead, Escape", false, true, kKeyEscape, true, true, false},
        {"dead and paused, Return", true, true, kKeyReturn, false, false, true},
        {"dead and paused, Escape", true, true, kKeyEscape, false, true, false},
        {"running, W", false, false, kKeyW, false, false, false},
        {"paused, other key", true, false, 'x', true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two draws for the first world's point and two for a restart's; rows without a restart
        // leave the last two unused.
        ScriptedRandom draws({10, 20, 30, 40});
        auto world = NewZarvexWorld();
        world->IsPaused = c.paused;
        world->IsDied = c.died;
        // Holding the old player keeps its memory in use, so a new player cannot turn up at the
        // same address and pass for the old one.
        const auto oldPlayer = world->Player;
        world->KeyPressed(c.key);
        EXPECT_EQ(world->IsPaused, c.pausedAfter);
        EXPECT_EQ(world->IsDied, c.diedAfter);
        EXPECT_EQ(world->Player != oldPlayer, c.restarted);
    }
}

// Losing the focus sets the pause where Escape flips it: a paused run stays paused, and a dead
// world keeps whichever pause state it had.
TEST_F(WorldTest, ALostFocusPausesARunAndNothingElse) {
    const struct {
        const char* name;
        bool paused, died, pausedAfter;
    } cases[] = {
        {"running", false, false, true},
        {"paused", true, false, true},
        {"dead", false, true, false},
        {"dead and paused", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRandom draws({10, 20, 30, 40});
        auto world = NewZarvexWorld();
        world->IsPaused = c.paused;
        world->IsDied = c.died;
        const auto oldPlayer = world->Player;
        world->FocusLost();
        EXPECT_EQ(world->IsPaused, c.pausedAfter);
        EXPECT_EQ(world->IsDied, c.died);
        EXPECT_EQ(world->Player, oldPlayer);
    }
}

TEST_F(WorldTest, RestartBringsAFreshCastAndKeepsHeldKeys) {
    ScriptedRandom draws({10, 20, 300, 400});
    auto world = NewZarvexWorld();
    world->IsPaused = false;
    world->Player->Points = 2;
    world->Player->X = 500;
    // Two extra entities stand in for enemies added by scoring; the restart has to drop them,
    // taking the list from 5 back to 3.
    world->Entities.push_back(std::make_shared<BaseEntity>());
    world->Entities.push_back(std::make_shared<BaseEntity>());
    world->MarkKeyDown(kKeyS);

    world->Died();
    world->KeyPressed(kKeyReturn);

    EXPECT_FALSE(world->IsDied);
    EXPECT_FALSE(world->IsPaused);
    ASSERT_EQ(world->Entities.size(), 3u);
    EXPECT_EQ(world->Entities[0], world->Player);
    EXPECT_EQ(world->Entities[1], world->Chaser);
    EXPECT_EQ(world->Entities[2], world->Point);
    EXPECT_EQ(world->Player->Points, 0);
    EXPECT_EQ(world->Player->X, 0);
    EXPECT_EQ(world->Point->X, 300);
    EXPECT_EQ(world->Point->Y, 400);
    // The key is still held down across the restart, so the new run must go on seeing it.
    EXPECT_TRUE(world->IsKeyDown(kKeyS));

    world->Died();
    // The second death prints 0, which shows that the message reads the new player's points and
    // not the 2 of the run before.
    EXPECT_EQ(printed, DeathMessage(2) + DeathMessage(0));
}

// Two downs and one up leave the key released, where a counter would still stand at 1. An up
// without a down changes nothing.
TEST_F(WorldTest, KeyHeldSetIsASetNotACounter) {
    ScriptedRandom draws({0, 0});
    auto world = NewZarvexWorld();
    EXPECT_FALSE(world->IsKeyDown(kKeyD));
    world->MarkKeyUp(kKeyD);
    EXPECT_FALSE(world->IsKeyDown(kKeyD));
    world->MarkKeyDown(kKeyD);
    world->MarkKeyDown(kKeyD);
    EXPECT_TRUE(world->IsKeyDown(kKeyD));
    EXPECT_FALSE(world->IsKeyDown(kKeyA));
    world->MarkKeyUp(kKeyD);
    EXPECT_FALSE(world->IsKeyDown(kKeyD));
}

#ifndef NDEBUG
// The check is expected in debug builds alone, hence the NDEBUG guard. The death has to mention
// ZarvexWorld on standard error, so a crash for another reason does not pass.
TEST(WorldCheckDeathTest, KindsRefuseAWorldThatIsNotTheGames) {
    RecordingWorld other;
    EXPECT_DEATH(NewChaser()->Tick(other), "ZarvexWorld");
}
#endif

}  // namespace
