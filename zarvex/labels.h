#pragma once

#include <vector>

#include "engine/engine.h"

class ZarvexWorld;

// The words of the game, drawn in dim greys that no entity has.
inline constexpr Color kTitleColor{150, 150, 150, 255};
inline constexpr Color kWordsColor{110, 110, 110, 255};

// Everything the window says in `world`'s state: the title, the prompt and the controls before
// the first run; the score and the best in a run, and the sound being off; the pause; the end of a
// run. `state` says whether the sound is muted and a controller plugged in.
std::vector<Label> ZarvexLabels(const ZarvexWorld& world, const FrameState& state);
