#pragma once

#include <cstdint>

// A window's drawing area, in pixels.
struct WindowSize {
    int64_t width = 0;
    int64_t height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Below this a field of shapes 20 pixels across is not worth playing; the window never gets
// smaller, however small the screen.
inline constexpr WindowSize kSmallestWindow{320, 180};

// The size a window opens at: `wanted` where it fits, with `decorations` (the title bar and
// borders the desktop adds, across and down) beside it, into `usable` (the display less its
// panels); otherwise the largest size of `wanted`'s shape that fits, never below kSmallestWindow.
WindowSize FittedWindowSize(WindowSize wanted, WindowSize usable, WindowSize decorations);
