#pragma once

#include <cstdint>

struct SDL_Keysym;

// The key code a key event stands for: the code the layout gives the key, except that on a layout
// whose letter keys give no Latin letter at all (Russian, Greek, ...) a letter key counts by its
// place on a US layout, so that every player can reach the letter codes a game binds. SDL 3 does
// the same by default.
int64_t KeyCodeOf(const SDL_Keysym& keysym);
