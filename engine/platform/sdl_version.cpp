#include "engine/platform/sdl_version.h"

#include <SDL.h>

// sdl2-compat gives its versions patch numbers from 50 up.
bool RunsOnSdl3() {
    SDL_version linked;
    SDL_GetVersion(&linked);
    return linked.patch >= 50;
}
