/*
 * Asks the SDL linked at run time, not the headers compiled against, for its version, and derives
 * from it which behaviour to expect.
 */
#include "engine/platform/sdl_version.h"

#include <SDL.h>

namespace {

SDL_version Linked() {
    SDL_version linked;
    SDL_GetVersion(&linked);
    return linked;
}

}  // namespace

// sdl2-compat gives its versions patch numbers from 50 up.
bool RunsOnSdl3() { return Linked().patch >= 50; }

bool SdlWaylandCrashesWithoutASeat() {
    const SDL_version linked = Linked();
    // SDL 2's SDL_VERSIONNUM weighs major by 1000 and minor by 100, so 2.26.5 gives 4605, below
    // the 5000 of 2.30.0.
    return !RunsOnSdl3() && SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) < SDL_VERSIONNUM(2, 30, 0);
}

bool SdlAudioStartsBesideTheEventPump() { return !RunsOnSdl3(); }

bool SdlWaylandWakesWithoutLeaking() {
    const SDL_version linked = Linked();
    return RunsOnSdl3() || SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) >= SDL_VERSIONNUM(2, 32, 0);
}

std::string LinkedSdlVersion() {
    const SDL_version linked = Linked();
    return std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." + std::to_string(linked.patch);
}
