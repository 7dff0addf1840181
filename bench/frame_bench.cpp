// What a frame and a tick cost, beside the floors they cannot beat: the bare fills SDL does for
// a frame, and clearing the surface at all.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "bench/bench_world.h"
#include "engine/drawing/damage.h"
#include "engine/drawing/disc.h"
#include "engine/drawing/draw.h"
#include "engine/frame/game.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
const std::vector<int64_t> kEnemyCounts = {0, 10, 100, 1000, 10000};

// An offscreen surface in the format SDL gives the window under X11.
struct Surface {
    Surface() : surface(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888)) {}
    ~Surface() { SDL_FreeSurface(surface); }
    SDL_Surface* surface;
};

void MemsetFloor(benchmark::State& state) {
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        std::memset(pixels.data(), 0, pixels.size());
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MemsetFloor);

void ClearFloor(benchmark::State& state) {
    Surface target;
    for (auto _ : state) {
        SDL_FillRect(target.surface, nullptr, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ClearFloor);

// A changed frame as Render makes it, less fetching and presenting the window surface: the
// entities recorded, then the frame drawn.
void DrawPass(benchmark::State& state) {
    Surface target;
    auto world = WorldWithEnemies(state.range(0));
    DrawnFrame drawn;
    for (auto _ : state) {
        RecordWorld(*world, {}, drawn);
        DrawFrame(target.surface, drawn, MapField(kWidth, kHeight, kWidth, kHeight));
        benchmark::ClobberMemory();
    }
    state.counters["entities"] = double(world->Entities.size());
}
BENCHMARK(DrawPass)->ArgsProduct({kEnemyCounts});

// What a frame of `world` draws: its words and entities, or its entities alone. Gives how many
// shapes the words took, which come first.
size_t RecordFrame(World& world, bool words, DrawnFrame& drawn) {
    if (!words) {
        drawn.clear();
        for (const auto& entity : world.GetEntities()) RecordEntity(*entity, drawn);
        return 0;
    }
    RecordWorld(world, {}, drawn);
    return drawn.size() - world.GetEntities().size();
}

// A frame in play after the one before it: every entity but the last (the disc) moved on by a
// tick's worth, enemies along one axis each, as the game's move, drawn whole or only where it
// changed, with the words of a run beneath or without them. Arguments: enemies, 1 to draw by
// boxes, 1 for the words.
void FrameInPlay(benchmark::State& state) {
    Surface target;
    auto world = WorldWithEnemies(state.range(0));
    const bool byBoxes = state.range(1) == 1;
    const FieldMapping field = MapField(kWidth, kHeight, kWidth, kHeight);
    DrawnFrame shown;
    const size_t firstEntity = RecordFrame(*world, state.range(2) == 1, shown);
    DrawFrame(target.surface, shown, field);
    DrawnFrame next = shown;
    int64_t boxes = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        for (size_t i = firstEntity; i + 1 < next.size(); ++i) {
            DrawnShape& shape = next[i];
            if (i % 2 == 0) {
                shape.x = (shape.x + 3) % (kWidth - 20);
            } else {
                shape.y = (shape.y + 3) % (kHeight - 20);
            }
        }
        if (byBoxes) {
            const Damage changed = ChangesBetween(shown, next, field);
            boxes += changed.whole ? 0 : int64_t(changed.boxes.size());
            DrawChanges(target.surface, next, field, changed);
        } else {
            DrawFrame(target.surface, next, field);
        }
        shown = next;
        ++frames;
        benchmark::ClobberMemory();
    }
    state.counters["entities"] = double(world->Entities.size());
    state.counters["boxes"] = double(boxes) / double(std::max<int64_t>(frames, 1));
}
BENCHMARK(FrameInPlay)
    ->ArgsProduct({{0, 10, 100, 1000}, {0, 1}, {0, 1}})
    ->ArgNames({"enemies", "boxes", "words"});

// A frame where only the score changed, and nothing moved: drawn only where its words changed.
void ScoreChanged(benchmark::State& state) {
    Surface target;
    auto world = WorldWithEnemies(state.range(0));
    const FieldMapping field = MapField(kWidth, kHeight, kWidth, kHeight);
    DrawnFrame shown;
    DrawnFrame next;
    RecordWorld(*world, {}, shown);
    DrawFrame(target.surface, shown, field);
    int64_t boxes = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // From 12 to 13 and back: a digit of the score and of the best, as most points change
        // them. (A score that gains a digit moves the best, which is aligned to the right.)
        world->Player->Points = world->Player->Points == 12 ? 13 : 12;
        RecordWorld(*world, {}, next);
        const Damage changed = ChangesBetween(shown, next, field);
        boxes += changed.whole ? 0 : int64_t(changed.boxes.size());
        DrawChanges(target.surface, next, field, changed);
        std::swap(shown, next);
        ++frames;
        benchmark::ClobberMemory();
    }
    state.counters["boxes"] = double(boxes) / double(std::max<int64_t>(frames, 1));
}
BENCHMARK(ScoreChanged)->Arg(0)->Arg(100)->ArgName("enemies");

// An unchanged frame: the entities recorded and found to show what the screen holds, and nothing
// drawn.
void UnchangedPass(benchmark::State& state) {
    auto world = WorldWithEnemies(state.range(0));
    DrawnFrame drawn;
    RecordWorld(*world, {}, drawn);
    const DrawnFrame shown = drawn;
    for (auto _ : state) {
        RecordWorld(*world, {}, drawn);
        benchmark::DoNotOptimize(drawn == shown);
    }
    state.counters["entities"] = double(world->Entities.size());
}
BENCHMARK(UnchangedPass)->ArgsProduct({kEnemyCounts});

// A disc 40 wide and 2^`range` rows tall, its middle in the window, drawn whole and by four
// boxes: only the rows that can be seen are visited, so the time does not grow with the height.
void TallDisc(benchmark::State& state) {
    Surface target;
    const int64_t height = int64_t{1} << state.range(0);
    const DrawnFrame drawn{{DrawnShape::Kind::Disc, {0, 247, 124, 255}, 600, 360 - height / 2, 40, height}};
    const FieldMapping field = MapField(kWidth, kHeight, kWidth, kHeight);
    const int64_t w = kWidth / 2, h = kHeight / 2;
    const Damage boxes{false, {{0, 0, w, h}, {w, 0, w, h}, {0, h, w, h}, {w, h, w, h}}};
    for (auto _ : state) {
        DrawChanges(target.surface, drawn, field, state.range(1) == 1 ? boxes : Damage::Whole());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(TallDisc)->ArgsProduct({{6, 20, 31}, {0, 1}})->ArgNames({"log2rows", "boxes"});

// The same fills, worked out beforehand and issued directly.
void BareFills(benchmark::State& state) {
    Surface target;
    auto world = WorldWithEnemies(state.range(0));
    struct Fill {
        SDL_Rect rect;
        Uint32 pixel;
    };
    std::vector<Fill> fills;
    for (const auto& entity : world->Entities) {
        const Color c = entity->GetColor();
        const Uint32 pixel = SDL_MapRGBA(target.surface->format, c.R, c.G, c.B, c.A);
        const int x = int(entity->GetX()), y = int(entity->GetY());
        const int w = int(entity->GetWidth()), h = int(entity->GetHeight());
        if (entity->GetShape() == "rectangle") {
            fills.push_back({{x, y, w, h}, pixel});
            continue;
        }
        ForEachDiscSpan(x, y, w, h, 0, target.surface->h, [&](int64_t left, int64_t row, int64_t width) {
            fills.push_back({{int(left), int(row), int(width), 1}, pixel});
        });
    }
    for (auto _ : state) {
        SDL_FillRect(target.surface, nullptr, 0);
        for (const Fill& fill : fills) SDL_FillRect(target.surface, &fill.rect, fill.pixel);
        benchmark::ClobberMemory();
    }
    state.counters["fills"] = double(fills.size());
}
BENCHMARK(BareFills)->ArgsProduct({kEnemyCounts});

// A whole tick as the tick loop runs it: the world's Tick and every entity's Tick, under the lock.
void TickPass(benchmark::State& state) {
    Game game;
    auto world = WorldWithEnemies(state.range(0));
    game.World = world;
    for (auto _ : state) {
        game.Tick();
        world->Chaser->X = 1260;
        world->Chaser->Y = 700;
    }
    if (world->IsDied) state.SkipWithError("the run ended during the benchmark");
}
BENCHMARK(TickPass)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000);

// One fresh key press as the render loop handles it: the world and every entity get KeyPressed.
// The release that follows is part of each iteration.
void FreshKeyPress(benchmark::State& state) {
    Game game;
    game.World = WorldWithEnemies(state.range(0));
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.state = SDL_PRESSED;
    press.key.keysym.sym = SDLK_x;
    SDL_Event release = press;
    release.type = SDL_KEYUP;
    release.key.state = SDL_RELEASED;
    for (auto _ : state) {
        game.HandleEvent(press);
        game.HandleEvent(release);
    }
}
BENCHMARK(FreshKeyPress)->Arg(0)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
