#pragma once

#include "engine/window/window_size.h"

// How the player last left the window, or asked for it: its size as a window, whether it was
// fullscreen, and whether the sound was muted. A size of 0 by 0 leaves the size to the game.
struct WindowChoice {
    WindowSize size;
    bool fullscreen = false;
    bool muted = false;
    friend bool operator==(const WindowChoice&, const WindowChoice&) = default;
};

// The largest window a choice may name: beyond that a file or an option is nonsense.
inline constexpr WindowSize kLargestWindow{16384, 16384};
