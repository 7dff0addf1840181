/*
 * Turns the error that libwayland keeps for a connection into text. WindowConnectionFailure takes
 * the connection from SDL's window, and gives the same empty text for a window without one as for
 * a connection that holds.
 */
#include "engine/platform/wayland_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>

std::string WaylandConnectionFailure(wl_display* display) {
    const int error = wl_display_get_error(display);
    if (error == 0) return "";
    // After a protocol error libwayland also knows the object concerned: interface wl_surface,
    // object 12 and code 3 read "wl_surface@12, error 3".
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t objectId = 0;
        const uint32_t code = wl_display_get_protocol_error(display, &interface, &objectId);
        const std::string name = interface != nullptr ? interface->name : "an unknown interface";
        return "the Wayland compositor ended the connection for a protocol error: " + name + "@" +
               std::to_string(objectId) + ", error " + std::to_string(code);
    }
    return LostCompositorReason(error);
}

std::string LostCompositorReason(int error) {
    return std::string("lost the Wayland compositor: ") + std::strerror(error);
}

wl_display* WaylandDisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo reads this version to learn which layout the caller was compiled with,
    // so it must be set before the call.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WAYLAND) {
        return nullptr;
    }
    return info.info.wl.display;
}

std::string WindowConnectionFailure(SDL_Window* window) {
    wl_display* const display = WaylandDisplayOf(window);
    return display != nullptr ? WaylandConnectionFailure(display) : "";
}
