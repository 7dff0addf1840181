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

// Holds a coordinate inside [0, upper]. The arithmetic is done in double precision, raising to
// the lower bound first and then lowering to the upper one; for the coordinates of the game this
// is the plain integer clamp.
inline int64_t ClampCoordinate(int64_t coordinate, int64_t upper) {
    double clamped = static_cast<double>(coordinate);
    if (clamped < 0.0) clamped = 0.0;
    if (clamped > static_cast<double>(upper)) clamped = static_cast<double>(upper);
    return static_cast<int64_t>(clamped);
}
