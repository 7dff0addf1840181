#pragma once

#include <cstdint>

union SDL_Event;

// Waits for SDL's next event until the monotonic clock reaches `untilMs`, and gives whether one
// came. SDL sleeps in the display server's socket meanwhile, on X11 and Wayland alike; with a
// joystick or sensor open it looks every millisecond instead. Render thread.
bool WaitForEvent(SDL_Event& event, int64_t untilMs);
