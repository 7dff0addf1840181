#pragma once

// Keeps ALSA's library from writing its own complaints to standard error, nine lines where there
// is no sound card, ahead of the game's one "no sound" line, which says it all. SDL loads the
// same library for its ALSA driver. Call before SDL's audio starts; a machine without the library
// has nothing to quieten.
void QuietenAlsa();
