#pragma once

#include <cstdint>
#include <string>

#include "engine/window/window_choice.h"
#include "engine/window/window_size.h"

struct SDL_Window;
struct SDL_KeyboardEvent;

// The game's window as the player handles it: opened at a size that fits the screen, resizable,
// and toggled between a window and fullscreen on the desktop's own resolution by the window's
// own keys, F11 and Alt+Return, which the world never sees.
class GameWindow {
public:
    // Opens the window titled `title`, at `wanted` or, where that does not fit the display with
    // its decorations, the largest size of its shape that does; in fullscreen when `fullscreen`.
    // A failure ends the process with status 2. Main thread, once SDL's video is up.
    SDL_Window* Open(const std::string& title, WindowSize wanted, bool fullscreen);
    // Whether `key` is one of the window's own keys, pressed or released: those are handled here
    // and go no further. A fresh press toggles fullscreen; SDL's repeats of a held key do not.
    // Render thread.
    bool HandleKey(const SDL_KeyboardEvent& key);
    // Whether fullscreen changed so recently that the window manager may still be moving the
    // focus about for it. Render thread.
    bool ChangingFullscreen() const;
    // Takes the window's new size as its size as a window, unless it is fullscreen. Render thread.
    void Resized();
    // How the player leaves the window: its size as a window, fullscreen or not. Render thread.
    WindowChoice Choice() const;

private:
    void ToggleFullscreen();
    bool IsFullscreen() const;

    SDL_Window* window = nullptr;
    uint64_t lastToggle = 0;  // SDL_GetTicks64 at the last change of fullscreen
    bool toggled = false;
    WindowSize windowed;  // the size it has, or had last, as a window
};
