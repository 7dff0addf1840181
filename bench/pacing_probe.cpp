// Runs the real frame, both loops and a real window, for a while with a probe world, and prints
// how evenly each loop passes, how long the render thread holds the world lock, how many frames
// reach the screen and what the process costs, over `seconds` after two of warming up. Usage:
// pacing_probe [seconds] [enemies] [still] [fullscreen] (defaults: 10 and 100). One shape moves
// on every tick, as in play, so that every frame shows something new; with "still" nothing
// moves, as in the paused game. The game's words show: a run's score and best, and the pause's
// words where nothing moves. With "fullscreen" the window opens fullscreen on the desktop's
// resolution, and the field is drawn that large.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "zarvex/zarvex.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double MillisBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// User and system CPU of the whole process so far.
double ProcessCpuMillis() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1000.0 +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1000.0;
}

// Notes when the render thread reaches it in the entity pass: the first of these in the list
// marks where the pass begins, the last where it ends.
class PassMarker : public BaseEntity {
public:
    explicit PassMarker(std::vector<SteadyClock::time_point>& into) : marks(into) { Shape = "rectangle"; }
    ::Color GetColor() const override {
        marks.push_back(SteadyClock::now());
        return Color;
    }

private:
    std::vector<SteadyClock::time_point>& marks;
};

// A square that runs along the top edge at the player's speed, round and round.
class Runner : public BaseEntity {
public:
    Runner() {
        Shape = "rectangle";
        Width = 20;
        Height = 20;
        Color = {0, 136, 255, 255};
    }
    void Tick(World&) override { X = (X + 6) % 1260; }
};

// A world that notes every tick, holds the cast's shapes and the given enemies between two pass
// markers, and quits the game once its time is up.
class ProbeWorld : public World {
public:
    ProbeWorld(std::chrono::seconds runFor, int enemies, bool still) : duration(runFor) {
        words->IsStarted = true;
        words->IsPaused = still;
        entities.push_back(std::make_shared<PassMarker>(passStarts));
        if (still) {
            entities.push_back(Shape("rectangle", 0, 0, 20, 20, {0, 136, 255, 255}));
        } else {
            entities.push_back(std::make_shared<Runner>());
        }
        entities.push_back(Shape("rectangle", 1260, 700, 20, 20, {255, 145, 0, 255}));
        entities.push_back(Shape("circle", 600, 300, 40, 40, {0, 247, 124, 255}));
        for (int i = 0; i < enemies; ++i) {
            entities.push_back(
                Shape("rectangle", 100 + (i * 37) % 1160, 100 + (i * 53) % 600, 20, 20, {255, 0, 0, 255}));
        }
        entities.push_back(std::make_shared<PassMarker>(passEnds));
        ticks.reserve(size_t(duration.count()) * 100);
        passStarts.reserve(ticks.capacity());
        passEnds.reserve(ticks.capacity());
    }

    EntityList& GetEntities() override { return entities; }
    bool IsKeyDown(int64_t) const override { return false; }
    void KeyPressed(int64_t) override {}
    void MarkKeyDown(int64_t) override {}
    void MarkKeyUp(int64_t) override {}
    void FocusLost() override {}
    // The game's own words: the pause's where nothing moves, a run's score and best in play.
    std::vector<Label> GetLabels(const FrameState& state) const override { return words->GetLabels(state); }
    void Tick(Game& game) override {
        const auto now = SteadyClock::now();
        if (ticks.empty()) firstTick = now;
        ticks.push_back(now);
        if (!inRun && now - firstTick >= kWarmUp) {
            inRun = true;
            started = now;
            cpuAtStartMillis = ProcessCpuMillis();
            framesAtStart = game.FramesShown;
        }
        if (inRun && now - started >= duration && !game.Quit) {
            cpuAtEndMillis = ProcessCpuMillis();
            framesAtEnd = game.FramesShown;
            ended = now;
            game.Quit = true;
        }
    }

    std::vector<SteadyClock::time_point> ticks;
    std::vector<SteadyClock::time_point> passStarts;
    std::vector<SteadyClock::time_point> passEnds;
    // The run proper, from two seconds after the first tick to the one that quits: without the
    // window's start-up. On Wayland SDL loads OpenGL libraries whether or not the game draws
    // through them, and the title bar's plugin loads a cursor theme for a resizable window's
    // borders once the pointer first comes in, which takes some 60 ms of CPU.
    static constexpr std::chrono::seconds kWarmUp{2};
    SteadyClock::time_point firstTick;
    bool inRun = false;
    SteadyClock::time_point started;
    SteadyClock::time_point ended;
    double cpuAtStartMillis = 0;
    double cpuAtEndMillis = 0;
    // Frames handed to the screen so far, as the tick thread saw the render thread's count.
    int64_t framesAtStart = 0;
    int64_t framesAtEnd = 0;

private:
    static std::shared_ptr<BaseEntity> Shape(const char* shape, int64_t x, int64_t y, int64_t w, int64_t h, Color c) {
        auto entity = std::make_shared<BaseEntity>();
        entity->Shape = shape;
        entity->X = x;
        entity->Y = y;
        entity->Width = w;
        entity->Height = h;
        entity->Color = c;
        return entity;
    }

    std::chrono::seconds duration;
    std::shared_ptr<ZarvexWorld> words = NewZarvexWorld();
    EntityList entities;
};

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

void ReportPeriods(const char* loop, const std::vector<SteadyClock::time_point>& passes) {
    std::vector<double> periods;
    for (size_t i = 1; i < passes.size(); ++i) periods.push_back(MillisBetween(passes[i - 1], passes[i]));
    if (periods.empty()) return;
    // A short pass right after a long one is the loop not making up lost time, as designed.
    int shortAfterNormal = 0;
    for (size_t i = 1; i < periods.size(); ++i) {
        if (periods[i] < 15.0 && periods[i - 1] <= 17.0) ++shortAfterNormal;
    }
    const double mean = MillisBetween(passes.front(), passes.back()) / double(periods.size());
    std::printf(
        "%-6s passes %6zu  mean %6.3f ms (%5.2f Hz)  p50 %6.3f  p99 %6.3f  max %7.3f ms  "
        "short passes not after a long one: %d\n",
        loop, passes.size(), mean, 1000.0 / mean, Percentile(periods, 0.5), Percentile(periods, 0.99),
        *std::max_element(periods.begin(), periods.end()), shortAfterNormal);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int enemies = argc > 2 ? std::atoi(argv[2]) : 100;
    const bool still = argc > 3 && std::string(argv[3]) == "still";
    const bool fullscreen = argc > 4 && std::string(argv[4]) == "fullscreen";

    Game game;
    game.WindowWidth = 1280;
    game.WindowHeight = 720;
    game.WindowTitle = "Zarvex pacing probe";
    game.Opening.fullscreen = fullscreen;
    auto world = std::make_shared<ProbeWorld>(std::chrono::seconds(seconds), enemies, still);
    game.World = world;

    const auto started = SteadyClock::now();
    game.Start();
    const double wallMs = MillisBetween(started, SteadyClock::now());

    std::printf("pacing probe: %d s, cast + %d enemies, %s%s\n", seconds, enemies, still ? "still" : "one moving",
                fullscreen ? ", fullscreen" : "");
    ReportPeriods("tick", world->ticks);
    ReportPeriods("render", world->passStarts);
    std::vector<double> held;
    for (size_t i = 0; i < std::min(world->passStarts.size(), world->passEnds.size()); ++i) {
        held.push_back(MillisBetween(world->passStarts[i], world->passEnds[i]));
    }
    std::printf("render thread's entity pass under the lock: p50 %.4f ms  p99 %.4f ms\n", Percentile(held, 0.5),
                Percentile(held, 0.99));

    // Frames drawn during the run proper, which the CPU per frame is taken over.
    const auto framesInRun = std::count_if(world->passStarts.begin(), world->passStarts.end(),
                                           [&](auto pass) { return pass >= world->started && pass <= world->ended; });
    const double runCpuMs = world->cpuAtEndMillis - world->cpuAtStartMillis;
    const double runMs = MillisBetween(world->started, world->ended);
    std::printf("frames handed to the screen in the run: %lld of %lld drawn, %.2f a second\n",
                static_cast<long long>(world->framesAtEnd - world->framesAtStart), static_cast<long long>(framesInRun),
                1000.0 * double(world->framesAtEnd - world->framesAtStart) / runMs);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "process: %.1f %% of one core in the run (%.1f %% with start-up and exit), peak RSS %ld KiB; "
        "CPU per frame %.3f ms\n",
        100.0 * runCpuMs / runMs, 100.0 * ProcessCpuMillis() / wallMs, usage.ru_maxrss,
        runCpuMs / double(std::max<decltype(framesInRun)>(framesInRun, 1)));
    return 0;
}
