#pragma once

#include <string>

struct SDL_Window;
struct wl_display;

// What broke the connection to the Wayland compositor, as a reason for the player: "lost the
// Wayland compositor: Broken pipe", or for a protocol error the interface and code the compositor
// named. Empty while the connection holds.
std::string WaylandConnectionFailure(wl_display* display);

// The reason for a connection lost with `error` (an errno value) and no protocol error.
std::string LostCompositorReason(int error);

// The connection that SDL's Wayland driver made `window` on; nullptr on any other driver.
wl_display* WaylandDisplayOf(SDL_Window* window);

// The same for the connection of SDL's window, where SDL's Wayland driver made it; empty on any
// other driver. SDL turns a broken connection into a quit event, which is no player's quit.
std::string WindowConnectionFailure(SDL_Window* window);
