/*
 * Gives messages a printable driver name even where SDL returns null.
 */
#include "engine/platform/video_driver.h"

#include <SDL.h>

std::string CurrentVideoDriverName() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr ? driver : "none";
}
