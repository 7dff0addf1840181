/*
 * Turns the deadline into a timeout; one already past still polls once, without waiting.
 */
#include "engine/frame/event_wait.h"

#include <SDL.h>

#include "engine/platform/clock.h"

bool WaitForEvent(SDL_Event& event, int64_t untilMs) {
    const int64_t left = untilMs - MonotonicMillis();
    if (left <= 0) return SDL_PollEvent(&event) == 1;
    return SDL_WaitEventTimeout(&event, static_cast<int>(left)) == 1;
}
