// The floors a key's way to the screen is measured against: a bare SDL program that shows a
// square of the player's size, colour and speed on a black 1280x720 window, moving right along
// the top until W, A, S or D turns it, as the game's player does, by the same rule. Drawn into the window surface
// and presented whole every pass, with no damage tracking.
//   bare_loops one    one loop: poll the events, step, draw, sleep out the 16 ms pass
//   bare_loops two    the game's two free-running loops: a tick loop on the main thread that
//                     steps under a lock and sleeps out its pass, and a render loop on a thread of
//                     its own that polls the events, draws and sleeps out its pass
// The window is titled "Bare one loop" or "Bare two loops". Ends on a quit event or a signal.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kSquare = 20;
constexpr int kSpeed = 6;
constexpr int64_t kPassMs = 16;

// Steered as the game's player is: a key turns the square from the tick after the one that first
// sees it, since a tick moves the square before it reads the keys.
struct Square {
    int x = 0, y = 0;
    int velX = kSpeed, velY = 0;
    int wantedX = kSpeed, wantedY = 0;

    void Step() {
        x = std::clamp(x + velX, 0, kWidth - kSquare);
        y = std::clamp(y + velY, 0, kHeight - kSquare);
        velX = wantedX;
        velY = wantedY;
    }
    void Steer(SDL_Keycode key) {
        if (key == SDLK_w) wantedX = 0, wantedY = -kSpeed;
        if (key == SDLK_s) wantedX = 0, wantedY = kSpeed;
        if (key == SDLK_a) wantedX = -kSpeed, wantedY = 0;
        if (key == SDLK_d) wantedX = kSpeed, wantedY = 0;
    }
};

void Draw(SDL_Window* window, const Square& square) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return;
    SDL_FillRect(surface, nullptr, 0);
    const SDL_Rect box{square.x, square.y, kSquare, kSquare};
    SDL_FillRect(surface, &box, SDL_MapRGB(surface->format, 0, 136, 255));
    SDL_UpdateWindowSurface(window);
}

// Handles the queued events: a key turns the square, a quit ends the program.
template <typename OnKey>
bool Poll(OnKey onKey) {
    SDL_Event event;
    bool quit = false;
    while (SDL_PollEvent(&event) == 1) {
        if (event.type == SDL_QUIT) quit = true;
        if (event.type == SDL_KEYDOWN && event.key.repeat == 0) onKey(event.key.keysym.sym);
    }
    return quit;
}

void SleepOutThePass(uint64_t passStarted) {
    const auto elapsed = static_cast<int64_t>(SDL_GetTicks64() - passStarted);
    if (elapsed < kPassMs) SDL_Delay(static_cast<uint32_t>(kPassMs - elapsed));
}

void OneLoop(SDL_Window* window) {
    Square square;
    for (bool quit = false; !quit;) {
        const uint64_t started = SDL_GetTicks64();
        quit = Poll([&](SDL_Keycode key) { square.Steer(key); });
        square.Step();
        Draw(window, square);
        SleepOutThePass(started);
    }
}

void TwoLoops(SDL_Window* window) {
    Square square;
    std::mutex lock;
    std::atomic<bool> quit = false;
    std::thread render([&] {
        while (!quit) {
            const uint64_t started = SDL_GetTicks64();
            if (Poll([&](SDL_Keycode key) {
                    const std::lock_guard held(lock);
                    square.Steer(key);
                })) {
                quit = true;
            }
            Square shown;
            {
                const std::lock_guard held(lock);
                shown = square;
            }
            Draw(window, shown);
            SleepOutThePass(started);
        }
    });
    while (!quit) {
        const uint64_t started = SDL_GetTicks64();
        {
            const std::lock_guard held(lock);
            square.Step();
        }
        SleepOutThePass(started);
    }
    render.join();
}

}  // namespace

int main(int argc, char** argv) {
    const bool two = argc > 1 && std::strcmp(argv[1], "two") == 0;
    if (argc < 2 || (!two && std::strcmp(argv[1], "one") != 0)) {
        std::fprintf(stderr, "usage: bare_loops one|two\n");
        return 2;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 2;
    }
    // As the game does on X11: the surface straight to the X server, not through OpenGL. SDL's
    // Wayland driver has no such surface, and shows nothing with the hint.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow(two ? "Bare two loops" : "Bare one loop", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return 2;
    }
    if (two) {
        TwoLoops(window);
    } else {
        OneLoop(window);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
