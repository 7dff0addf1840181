// Prints the key codes SDL gives the keys at the W, A, S and D places of a US keyboard under the
// desktop's current layout, and the codes the game steers by: run it with a layout set to see
// whether that layout's players can steer.
#include <SDL.h>

#include <cstdio>

#include "engine/input/key_codes.h"

namespace {

void PrintCode(SDL_Keycode code) {
    if (code > 0x20 && code < 0x7f) {
        std::printf(" '%c'", static_cast<char>(code));
    } else {
        std::printf(" U+%04X", static_cast<unsigned>(code));
    }
}

}  // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init failed: %s\n", SDL_GetError());
        return 2;
    }
    SDL_Window* window =
        SDL_CreateWindow("keymap probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow failed: %s\n", SDL_GetError());
        return 2;
    }
    // A Wayland window is shown, and can have the focus, once it has a picture.
    SDL_Surface* const surface = SDL_GetWindowSurface(window);
    if (surface != nullptr) {
        SDL_FillRect(surface, nullptr, 0);
        SDL_UpdateWindowSurface(window);
    }
    // SDL's Wayland driver takes up the compositor's keymap when its window gains the keyboard
    // focus; on X11 SDL has it from the start.
    bool focused = false;
    for (const Uint64 until = SDL_GetTicks64() + 3000; !focused && SDL_GetTicks64() < until; SDL_Delay(10)) {
        SDL_Event event;
        while (SDL_PollEvent(&event) == 1) {
            focused = focused || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        }
    }
    // Whatever else the focus brings comes with it.
    for (const Uint64 until = SDL_GetTicks64() + 200; SDL_GetTicks64() < until; SDL_Delay(10)) SDL_PumpEvents();
    if (!focused) std::fprintf(stderr, "the window never gained the focus\n");

    SDL_version linked;
    SDL_GetVersion(&linked);
    const SDL_Scancode places[] = {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D};
    std::printf("SDL %d.%d.%d, %s: SDL gives", linked.major, linked.minor, linked.patch, SDL_GetCurrentVideoDriver());
    for (const SDL_Scancode place : places) PrintCode(SDL_GetKeyFromScancode(place));
    std::printf("; the game steers by");
    for (const SDL_Scancode place : places) {
        SDL_Keysym keysym{};
        keysym.scancode = place;
        keysym.sym = SDL_GetKeyFromScancode(place);
        PrintCode(static_cast<SDL_Keycode>(KeyCodeOf(keysym)));
    }
    std::printf("\n");
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
