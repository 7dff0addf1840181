#include "engine/platform/wayland_seat.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

bool WaylandCompositorHasASeat() {
    // libwayland takes WAYLAND_SOCKET over on connecting and unsets it: SDL would find it gone.
    if (std::getenv("WAYLAND_SOCKET") != nullptr) return true;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return true;
    bool seat = false;
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, wl_seat_interface.name) == 0) *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seat);
    // The compositor announces every global it has in answer to the registry request.
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return seat || !answered;
}
