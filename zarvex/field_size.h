#pragma once

#include <cstdint>

// The game's rules are written for a 1280 by 720 window; they do not read the frame's settings.
inline constexpr int64_t kFieldWidth = 1280;  // pixels
inline constexpr int64_t kFieldHeight = 720;  // pixels
