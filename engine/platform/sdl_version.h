#pragma once

// Whether the SDL the game runs on is SDL 3 under sdl2-compat, the SDL 2 API on SDL 3, rather
// than SDL 2 itself.
bool RunsOnSdl3();
