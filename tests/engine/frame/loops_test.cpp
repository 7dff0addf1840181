#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/base_entity.h"
#include "engine/frame/game.h"
#include "engine/platform/console.h"
#include "tests/e2e/harness.h"
#include "tests/engine/core/recording_world.h"
#include "tests/key_events.h"

// Both loops of the frame, run by Start with a recording world in a real window on a private X
// server, where SDL waits for events in the server's socket: how a key, a tick and a frame follow
// each other.

namespace {

class LoopsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", kUnreachableSessionBus, 1);
        unsetenv("WAYLAND_DISPLAY");
        SetConsoleSink([this](std::string_view text) { printed += text; });
        game.WindowWidth = 160;
        game.WindowHeight = 120;
        game.World = world;
    }
    void TearDown() override { SetConsoleSink(nullptr); }

    // Runs the game until `ticks` ticks are done, calling `onTick` with each tick's number first.
    template <typename OnTick>
    void RunFor(int ticks, OnTick onTick) {
        world->onTick = [this, ticks, onTick] {
            ++ticksDone;
            onTick(ticksDone);
            if (ticksDone == ticks) game.Quit = true;
        };
        game.Start();
    }
    void RunFor(int ticks) {
        RunFor(ticks, [](int) {});
    }

    // The log's entries from `from` on, up to the first one that `stop` matches.
    static std::vector<std::string> Until(const std::vector<std::string>& log, size_t from,
                                          bool (*stop)(const std::string&)) {
        std::vector<std::string> entries;
        for (size_t at = from; at < log.size() && !stop(log[at]); ++at) entries.push_back(log[at]);
        return entries;
    }

    const XServer server;
    Game game;
    std::shared_ptr<RecordingWorld> world = std::make_shared<RecordingWorld>();
    int ticksDone = 0;  // tick thread, under the world lock
    std::string printed;
};

bool IsTick(const std::string& entry) { return entry == "Tick"; }

// A key pressed just after a frame has read the world, when a render thread that slept out its
// pause would not look for events again until after the next tick.
TEST_F(LoopsTest, APressDuringTheRenderThreadsWaitIsInTheWorldBeforeTheNextTick) {
    constexpr int kPresses = 10;
    int frames = 0;
    world->onLabels = [&] {
        // Pressed and let go on alternate frames once the window has settled.
        if (++frames < 20 || frames >= 20 + 2 * kPresses) return;
        SDL_Event key = frames % 2 == 0 ? Press(SDLK_q) : Release(SDLK_q);
        world->log.push_back("Pushed");
        SDL_PushEvent(&key);
    };
    RunFor(20 + 2 * kPresses + 20);

    const std::vector<std::string> log = world->TakeLog();
    int inTime = 0;
    int pushed = 0;
    for (size_t at = 0; at < log.size(); ++at) {
        if (log[at] != "Pushed") continue;
        ++pushed;
        const std::vector<std::string> beforeTheTick = Until(log, at + 1, IsTick);
        const bool handled = std::any_of(beforeTheTick.begin(), beforeTheTick.end(), [](const std::string& entry) {
            return entry.starts_with("MarkKeyDown") || entry.starts_with("MarkKeyUp");
        });
        inTime += handled ? 1 : 0;
    }
    EXPECT_EQ(pushed, 2 * kPresses);
    // A machine busy with other work, its X server slow to take frames, holds the render thread
    // back past a tick now and then; a render thread that sleeps out its pause misses every one.
    EXPECT_GE(inTime, kPresses) << "of " << pushed << " keys, " << inTime << " reached the world before the tick";
}

// A helper thread writes "Looked" into the log, under the world lock, a few milliseconds after
// each tick: a frame drawn as the tick is done comes before it, one drawn at a phase of the
// render loop's own mostly after.
TEST_F(LoopsTest, EachTicksResultIsDrawnAsTheTickIsDone) {
    std::mutex lock;
    std::condition_variable ticked;
    int ticksToFollow = 0;
    bool over = false;
    std::thread follower([&] {
        std::unique_lock held(lock);
        while (!over) {
            ticked.wait(held, [&] { return ticksToFollow > 0 || over; });
            if (over) break;
            --ticksToFollow;
            held.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            {
                const std::lock_guard worldHeld(game.WorldLock);
                world->log.push_back("Looked");
            }
            held.lock();
        }
    });
    RunFor(80, [&](int) {
        const std::lock_guard held(lock);
        ++ticksToFollow;
        ticked.notify_one();
    });
    {
        const std::lock_guard held(lock);
        over = true;
        ticked.notify_one();
    }
    follower.join();

    const std::vector<std::string> log = world->TakeLog(true);
    int ticks = 0;
    int drawnInTime = 0;
    for (size_t at = 0; at < log.size(); ++at) {
        // From a settled window on.
        if (log[at] != "Tick" || ++ticks < 10) continue;
        const std::vector<std::string> beforeTheLook =
            Until(log, at + 1, [](const std::string& entry) { return entry == "Looked" || entry == "Tick"; });
        drawnInTime += std::count(beforeTheLook.begin(), beforeTheLook.end(), "GetLabels") > 0 ? 1 : 0;
    }
    // As above, a thread held back now and then; a render loop with a phase of its own draws
    // about one tick in six in time.
    EXPECT_GE(drawnInTime, (ticks - 9) / 2) << "of " << ticks - 9 << " ticks, " << drawnInTime
                                            << " were drawn before a look 5 ms later";
}

// A square that moves on every third tick and stands still on the others.
class Mover : public BaseEntity {
public:
    Mover() {
        Shape = "rectangle";
        Width = 10;
        Height = 10;
        Color = {0, 136, 255, 255};
    }
    void Tick(World&) override {
        if (++ticks % 3 == 0) X = (X + 5) % 150;
    }
    int ticks = 0;
};

TEST_F(LoopsTest, ATickThatChangesNothingIsFollowedByNoFrame) {
    world->entities.push_back(std::make_shared<Mover>());
    int64_t shownAtTick30 = 0;
    int64_t shownAtTick90 = 0;
    RunFor(91, [&](int tick) {
        // Counted from a settled window: its first frames come with the window's own events.
        if (tick == 30) shownAtTick30 = game.FramesShown;
        if (tick == 90) shownAtTick90 = game.FramesShown;
    });
    // Ticks 30 to 89 moved the square 20 times.
    const int64_t shown = shownAtTick90 - shownAtTick30;
    EXPECT_LE(shown, 20) << "frames for ticks that changed nothing";
    // Two moves fall into one frame only where the render thread was held back for two ticks.
    EXPECT_GE(shown, 10) << "moves that were not shown";
}

TEST_F(LoopsTest, AQuitDuringTheWaitEndsBothLoopsWithQuitOnceAndOneLastPass) {
    int frames = 0;
    world->onLabels = [&] {
        if (++frames != 10) return;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        world->log.push_back("Pushed");
        SDL_PushEvent(&quit);
    };
    world->onTick = [] {};
    game.Start();

    EXPECT_EQ(printed, "Quit\n");
    const std::vector<std::string> log = world->TakeLog(true);
    const auto pushed = std::find(log.begin(), log.end(), "Pushed");
    ASSERT_NE(pushed, log.end());
    EXPECT_EQ(std::count(pushed, log.end(), "GetLabels"), 1) << "passes after the quit";
    EXPECT_EQ(game.Window, nullptr);
}

// ThreadSanitizer's case for the waits: a flood of keys from a thread of its own while ticks
// signal the render thread, every key handled and both loops ending.
TEST_F(LoopsTest, AFloodOfKeysBesideTheTicksIsHandledWhole) {
    constexpr int kPresses = 1000;
    std::atomic<bool> flooded = false;
    const auto pushAll = [&] {
        for (int press = 0; press < kPresses; ++press) {
            SDL_Event down = Press(SDLK_q);
            SDL_Event up = Release(SDLK_q);
            SDL_PushEvent(&down);
            SDL_PushEvent(&up);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        flooded = true;
    };
    // Started by the first tick, once SDL's event queue is there; the game ends a few ticks after
    // the last key, so that every key has been handled.
    std::thread flood;
    int ticksAfter = 0;
    world->onTick = [&] {
        if (!flood.joinable()) flood = std::thread(pushAll);
        if (flooded && ++ticksAfter == 5) game.Quit = true;
    };
    game.Start();
    flood.join();

    const std::vector<std::string> log = world->TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "KeyPressed " + std::to_string(SDLK_q)), kPresses);
    EXPECT_EQ(std::count(log.begin(), log.end(), "MarkKeyUp " + std::to_string(SDLK_q)), kPresses);
}

}  // namespace
