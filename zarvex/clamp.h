#pragma once

#include <cstdint>

// Holds a coordinate inside [0, upper]. The arithmetic is done in double precision, raising to
// the lower bound first and then lowering to the upper one; for the coordinates of the game this
// is the plain integer clamp.
inline int64_t ClampCoordinate(int64_t coordinate, int64_t upper) {
    double clamped = static_cast<double>(coordinate);
    if (clamped < 0.0) clamped = 0.0;
    if (clamped > static_cast<double>(upper)) clamped = static_cast<double>(upper);
    return static_cast<int64_t>(clamped);
}
