/*
 * Drives a Game by hand, without its loops or a window, and checks the order in which it calls the
 * world and the entities. World and entities write to one shared log, so a single list of strings
 * shows how their calls interleave. Ticks and key events go straight to the game except in the
 * quit test, which sends them through SDL's queue. The last test checks the pause that fills up a
 * pass.
 */
#include "engine/frame/game.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/base_entity.h"
#include "engine/frame/pacing.h"
#include "engine/platform/console.h"
#include "tests/engine/core/recording_world.h"
#include "tests/key_events.h"

namespace {

// Logs its ticks and key presses into a shared log under its own name.
class LoggingEntity : public BaseEntity {
public:
    LoggingEntity(std::string name, std::vector<std::string>& into) : log(into) { EntityName = std::move(name); }
    void Tick(World& world) override {
        log.push_back(EntityName + " Tick");
        // The tick is logged before the hook runs, so whatever the hook causes comes later in the
        // log. Entities without a hook only log.
        if (onTick) onTick(world);
    }
    void KeyPressed(int64_t code) override { log.push_back(EntityName + " KeyPressed " + std::to_string(code)); }

    // A reference to the world's own log, not a copy, which is what puts the entries of world and
    // entities in one order.
    std::vector<std::string>& log;
    std::function<void(World&)> onTick;
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.World = world;
        SetConsoleSink([this](std::string_view message) { printed.emplace_back(message); });
    }
    // The sink captures the fixture, so it has to be removed before the fixture is destroyed.
    void TearDown() override { SetConsoleSink(nullptr); }

    std::shared_ptr<LoggingEntity> AddEntity(const std::string& name) {
        auto entity = std::make_shared<LoggingEntity>(name, world->log);
        world->entities.push_back(entity);
        return entity;
    }

    // Empties the log, so each call returns only what happened since the last one. Reads such as
    // IsKeyDown and GetEntities are left out unless withQueries is set.
    std::vector<std::string> TakeLog(bool withQueries = false) { return world->TakeLog(withQueries); }

    std::shared_ptr<RecordingWorld> world = std::make_shared<RecordingWorld>();
    Game game;
    std::vector<std::string> printed;
};

TEST_F(GameTest, TickRunsTheWorldThenASnapshotOfTheEntities) {
    auto first = AddEntity("first");
    AddEntity("second");
    // The world's own Tick adds an entity before the snapshot is taken: it is ticked at once.
    world->onTick = [this] {
        // The size guards make each addition happen once: the world's tick takes the list from 2
        // to 3, then the first entity's tick takes it from 3 to 4. On the second tick neither
        // guard matches.
        if (world->entities.size() == 2) AddEntity("fromWorld");
    };
    // An entity's Tick appends one during the pass: it is first ticked on the next tick.
    first->onTick = [this](World&) {
        if (world->entities.size() == 3) AddEntity("appended");
    };

    game.Tick();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Tick", "first Tick", "second Tick", "fromWorld Tick"}));
    game.Tick();
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"Tick", "first Tick", "second Tick", "fromWorld Tick", "appended Tick"}));
}

TEST_F(GameTest, TickFinishesOverTheSnapshotWhenTheListIsReplaced) {
    auto first = AddEntity("first");
    AddEntity("second");
    // The list held the only lasting reference to the second entity, so the snapshot must share
    // ownership for its tick to run after the clear.
    first->onTick = [this](World&) { world->entities.clear(); };
    game.Tick();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Tick", "first Tick", "second Tick"}));
}

TEST_F(GameTest, AutoRepeatGivesOneKeyPressedPerPhysicalPress) {
    AddEntity("a");
    AddEntity("b");
    for (const SDL_Event& event : {Press('s'), Press('s', 1), Press('s', 1), Release('s'), Press('s')}) {
        game.HandleEvent(event);
    }
    // Repeats still reach MarkKeyDown, but neither the world's nor the entities' KeyPressed. The
    // release makes the last press count as new.
    EXPECT_EQ(TakeLog(),
              (std::vector<std::string>{"MarkKeyDown 115", "KeyPressed 115", "a KeyPressed 115", "b KeyPressed 115",
                                        "MarkKeyDown 115", "MarkKeyDown 115", "MarkKeyUp 115", "MarkKeyDown 115",
                                        "KeyPressed 115", "a KeyPressed 115", "b KeyPressed 115"}));
}

TEST_F(GameTest, PressAndReleaseAreToldApartByTheKeyStateAlone) {
    // A repeat flag of 0 and the event type do not matter: a second "fresh" key-down of a held
    // key is still a repeat, and a key-down event whose state is released is a release.
    game.HandleEvent(Press('w'));
    game.HandleEvent(Press('w'));
    game.HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_RELEASED, 'w'));
    game.HandleEvent(KeyEvent(SDL_KEYUP, SDL_PRESSED, 'd'));
    // IsKeyDown has to be asked before MarkKeyDown, since afterwards the key would look held and
    // no press would count as the first. A release is marked without asking.
    EXPECT_EQ(TakeLog(true),
              (std::vector<std::string>{"IsKeyDown 119", "MarkKeyDown 119", "KeyPressed 119", "GetEntities",
                                        "IsKeyDown 119", "MarkKeyDown 119", "MarkKeyUp 119", "IsKeyDown 100",
                                        "MarkKeyDown 100", "KeyPressed 100", "GetEntities"}));
}

TEST_F(GameTest, EntitiesOfAListReplacedByKeyPressedGetTheKey) {
    AddEntity("old");
    // The world handles the key before the entity list is read, so the replaced entity hears
    // nothing and its successor does.
    world->onKeyPressed = [this] {
        world->entities.clear();
        AddEntity("new");
    };
    game.HandleEvent(Press(13));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"MarkKeyDown 13", "KeyPressed 13", "new KeyPressed 13"}));
}

TEST_F(GameTest, OtherEventsAreIgnored) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    game.HandleEvent(motion);
    // Queries are included here to show that the world was not even read.
    EXPECT_TRUE(TakeLog(true).empty());
    EXPECT_FALSE(game.Quit);
}

TEST_F(GameTest, KeyAfterQuitInTheSameDrainIsStillHandled) {
    // SDL's event queue must be running before events can be pushed to it.
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event press = Press(27);
    SDL_PushEvent(&quit);
    SDL_PushEvent(&press);
    // Quit only sets a flag while draining goes on to the end of the queue, so the key behind it
    // still arrives.
    game.DrainEvents();
    SDL_Quit();

    EXPECT_TRUE(game.Quit);
    EXPECT_EQ(printed, (std::vector<std::string>{"Quit\n"}));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"MarkKeyDown 27", "KeyPressed 27"}));
}

TEST(PacingTest, PauseMakesUpThePassPeriodAndNothingMore) {
    // The period is 16 ms: a pass of 5 leaves 11, and one of 20 gives 0 rather than -4. The
    // overrun is not taken off a later pause.
    const struct { int64_t elapsedMs, pauseMs; } cases[] = {{0, 16}, {5, 11}, {15, 1}, {16, 0}, {20, 0}, {1000, 0}};
    for (const auto& c : cases) EXPECT_EQ(PauseAfterPass(c.elapsedMs), c.pauseMs) << "pass of " << c.elapsedMs;
}

}  // namespace
