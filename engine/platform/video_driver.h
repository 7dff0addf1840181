#pragma once

#include <string>

// The video driver SDL chose at SDL_Init, by the name SDL gives it ("x11", "wayland", ...), or
// "none" before SDL has one.
std::string CurrentVideoDriverName();
