#pragma once

#include <cstdint>

// A fill colour. All four channels 0 means "unset"; the frame draws that as magenta so a
// forgotten colour is impossible to miss.
struct Color {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    uint8_t A = 0;

    bool IsUnset() const { return R == 0 && G == 0 && B == 0 && A == 0; }
    friend bool operator==(const Color&, const Color&) = default;
};

// What the frame draws for an unset colour.
inline constexpr Color kUnsetColorDrawn{255, 0, 255, 255};
