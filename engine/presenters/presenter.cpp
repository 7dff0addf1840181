/*
 * Picks the presenter from the running video driver and one environment variable; a refused
 * Wayland setup is reported and falls through to SDL's window surface.
 */
#include "engine/presenters/presenter.h"

#include <cstdlib>
#include <string>

#include "engine/platform/fatal.h"
#include "engine/platform/video_driver.h"
#include "engine/presenters/wayland/wayland_presenter.h"
#include "engine/presenters/window_surface/window_surface_presenter.h"

namespace {

// ZARVEX_WAYLAND_SHM=0 keeps SDL's surface on Wayland too, for comparison and as a way out.
bool SharedMemoryTurnedOff() {
    const char* setting = std::getenv("ZARVEX_WAYLAND_SHM");
    // The null test must come first, as std::string cannot be built from null. Unset, empty or
    // "00" all leave shared memory on.
    return setting != nullptr && std::string(setting) == "0";
}

}  // namespace

std::unique_ptr<Presenter> NewPresenter(SDL_Window* window, FieldSize field) {
    if (CurrentVideoDriverName() == "wayland" && !SharedMemoryTurnedOff()) {
        std::string whyNot;
        if (auto presenter = NewWaylandPresenter(window, field, whyNot)) return presenter;
        ReportToStandardError("drawing through SDL's window surface: " + whyNot);
    }
    return NewWindowSurfacePresenter(window, field);
}
