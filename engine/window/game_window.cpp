#include "engine/window/game_window.h"

#include <SDL.h>

#include <algorithm>

#include "engine/platform/fatal.h"
#include "engine/platform/sdl_version.h"

namespace {

// How long after a change of fullscreen a focus loss counts as the window manager's doing, not
// the player's. Window managers that move the focus for it give it back well within this.
constexpr uint64_t kFullscreenSettleMillis = 1000;

// A desktop whose decorations SDL cannot tell before the window is up (on Wayland it never can)
// is assumed to take this much for a title bar, and for a panel that the usable area does not
// already leave out.
constexpr WindowSize kDecorationAllowance{0, 80};

WindowSize UsableAreaOf(SDL_Window* window) {
    const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0) return {0, 0};
    return {usable.w, usable.h};
}

bool IsReturnWithAlt(const SDL_Keysym& key) {
    return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0;
}

}  // namespace

SDL_Window* GameWindow::Open(const std::string& title, WindowSize wanted, bool fullscreen) {
    const WindowSize usable = UsableAreaOf(nullptr);
    // Without a usable area to go by, the window opens as asked.
    WindowSize size = usable.width > 0 ? FittedWindowSize(wanted, usable, kDecorationAllowance) : wanted;
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    // On a scaled Wayland output a high-DPI window has as many pixels as the output gives it, so
    // the field is drawn at the real pixels rather than stretched by the compositor. X11 has no
    // per-window scale, and there the flag changes nothing. SDL 3 under sdl2-compat takes a
    // high-DPI window's size in pixels, so that on a scale-2 output it would open at half the
    // size asked for: there the compositor stretches the window instead.
    if (!RunsOnSdl3()) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              static_cast<int32_t>(size.width), static_cast<int32_t>(size.height), flags);
    if (window == nullptr) ExitWithSdlError("SDL_CreateWindow failed");
    // A window asked for smaller than that may stay as small.
    SDL_SetWindowMinimumSize(window, static_cast<int>(std::min(kSmallestWindow.width, size.width)),
                             static_cast<int>(std::min(kSmallestWindow.height, size.height)));
    // Where the window manager has framed the window by now (X11), its real decorations tell
    // whether the window fits.
    const WindowSize usableThere = UsableAreaOf(window);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!fullscreen && usableThere.width > 0 && SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
        top + bottom > 0) {
        const WindowSize refitted = FittedWindowSize(wanted, usableThere, {left + right, top + bottom});
        if (refitted != size) {
            size = refitted;
            SDL_SetWindowSize(window, static_cast<int>(size.width), static_cast<int>(size.height));
        }
    }
    windowed = size;
    return window;
}

bool GameWindow::HandleKey(const SDL_KeyboardEvent& key) {
    if (key.keysym.sym != SDLK_F11 && !IsReturnWithAlt(key.keysym)) return false;
    if (key.state == SDL_PRESSED && key.repeat == 0) ToggleFullscreen();
    return true;
}

bool GameWindow::ChangingFullscreen() const {
    return toggled && SDL_GetTicks64() - lastToggle < kFullscreenSettleMillis;
}

void GameWindow::Resized() {
    if (IsFullscreen()) return;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width > 0 && height > 0) windowed = {width, height};
}

WindowChoice GameWindow::Choice() const { return {windowed, IsFullscreen()}; }

bool GameWindow::IsFullscreen() const {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void GameWindow::ToggleFullscreen() {
    const bool fullscreen = IsFullscreen();
    if (!fullscreen) Resized();
    lastToggle = SDL_GetTicks64();
    toggled = true;
    // A window manager that refuses leaves the window as it was, which is all the player sees.
    SDL_SetWindowFullscreen(window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // SDL 2.0.18 gives a window that opened in fullscreen the desktop's size as a window.
    if (fullscreen) SDL_SetWindowSize(window, static_cast<int>(windowed.width), static_cast<int>(windowed.height));
}
