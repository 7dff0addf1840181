#pragma once

#include <cstdint>

// The game's rules are written for a 1280 by 720 window; they do not read the frame's settings.
inline constexpr int64_t kFieldWidth = 1280;
inline constexpr int64_t kFieldHeight = 720;

// SDL key codes of the keys the game uses (letters are their lower-case ASCII codes).
inline constexpr int64_t kKeyReturn = 13;
inline constexpr int64_t kKeyEscape = 27;
inline constexpr int64_t kKeyW = 119;
inline constexpr int64_t kKeyA = 97;
inline constexpr int64_t kKeyS = 115;
inline constexpr int64_t kKeyD = 100;
