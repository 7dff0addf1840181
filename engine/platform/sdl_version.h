#pragma once

#include <string>

// Whether the SDL the game runs on is SDL 3 under sdl2-compat, the SDL 2 API on SDL 3, rather
// than SDL 2 itself.
bool RunsOnSdl3();

// Whether SDL's Wayland driver dies in SDL_Init on a compositor that announces no input seat.
// SDL 2 read its seat's state there before any seat had made it, up to 2.28; 2.30 makes that state
// without a seat and fills it in when one comes, as every SDL 3 release does.
bool SdlWaylandCrashesWithoutASeat();

// Whether SDL's audio may start on one thread while another pumps SDL's events. SDL 3's event
// pump reads the audio's state, which the audio's start writes unguarded; SDL 2's reads none.
bool SdlAudioStartsBesideTheEventPump();

// Whether an event pushed while SDL's Wayland driver waits for events leaves nothing behind. SDL 2
// woke its wait with a display sync whose callback it never destroyed, a leak for each event
// pushed during the wait, until a fix of September 2024 that 2.32 has; SDL 3 destroys it.
bool SdlWaylandWakesWithoutLeaking();

// The linked SDL's version, "2.26.5".
std::string LinkedSdlVersion();
