#pragma once

// Whether DISPLAY or WAYLAND_DISPLAY leads to a display server that accepts connections, the way
// Xlib and libwayland look for one. Only an X display on this machine (":0", "unix:0.1") and a
// Wayland socket are tried; a display this cannot try, such as an X server over TCP, counts as
// reachable, so that only a display that surely is not there is reported as missing.
bool DisplayServerReachable();

// Each half of it: DISPLAY's X server, and WAYLAND_DISPLAY's compositor.
bool XServerReachable();
bool WaylandServerReachable();
