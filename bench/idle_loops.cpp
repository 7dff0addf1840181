// The floor for a game at rest: an SDL program with the game's two loops and nothing to draw. A
// 1280x720 window; a render thread that drains the events, fetches the window surface and sleeps
// 16 ms; a tick loop on the main thread that takes a lock and sleeps 16 ms. Prints its own CPU
// after the first second, as the pacing probe does: "process: X % of one core in the run".
//   idle_loops [SECONDS]
#include <SDL.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

double ProcessCpuMillis() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto millis = [](const timeval& time) {
        return double(time.tv_sec) * 1000.0 + double(time.tv_usec) / 1000.0;
    };
    return millis(usage.ru_utime) + millis(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Window* window =
        SDL_CreateWindow("Idle loops", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return 2;
    }
    std::atomic<bool> quit = false;
    std::mutex lock;
    std::thread render([&] {
        while (!quit) {
            SDL_Event event;
            while (SDL_PollEvent(&event) == 1) {
            }
            if (SDL_GetWindowSurface(window) == nullptr) std::fprintf(stderr, "no surface: %s\n", SDL_GetError());
            SDL_Delay(16);
        }
    });
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto runStarted = started;
    double runCpuStart = 0;
    bool inRun = false;
    while (Clock::now() - started < std::chrono::seconds(seconds)) {
        if (!inRun && Clock::now() - started >= std::chrono::seconds(1)) {
            inRun = true;
            runStarted = Clock::now();
            runCpuStart = ProcessCpuMillis();
        }
        { const std::lock_guard held(lock); }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    const double runMs = std::chrono::duration<double, std::milli>(Clock::now() - runStarted).count();
    const double runCpuMs = ProcessCpuMillis() - runCpuStart;
    quit = true;
    render.join();
    SDL_DestroyWindow(window);
    SDL_Quit();
    std::printf("process: %.1f %% of one core in the run\n", 100.0 * runCpuMs / runMs);
    return 0;
}
