#pragma once

// Whether the Wayland compositor that libwayland would reach (WAYLAND_DISPLAY, by default
// "wayland-0", in XDG_RUNTIME_DIR) announces an input seat: one of the keyboard, pointer or touch
// devices that a desktop has, even with none of them plugged in yet. A compositor that cannot be
// reached, or a socket handed over through WAYLAND_SOCKET that asking would use up, counts as
// having one, so that only a compositor that surely has none is reported.
bool WaylandCompositorHasASeat();
