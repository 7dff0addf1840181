#pragma once

#include <cstdint>

// The keys the game uses, as the frame reports them: SDL key codes, in which a letter key is its
// lower-case ASCII code, and a key without a character is its scan code with bit 30 set.
inline constexpr int64_t kKeyReturn = 13;
inline constexpr int64_t kKeyEscape = 27;
inline constexpr int64_t kKeyW = 119;
inline constexpr int64_t kKeyA = 97;
inline constexpr int64_t kKeyS = 115;
inline constexpr int64_t kKeyD = 100;
inline constexpr int64_t kKeyRight = (1 << 30) | 79;
inline constexpr int64_t kKeyLeft = (1 << 30) | 80;
inline constexpr int64_t kKeyDown = (1 << 30) | 81;
inline constexpr int64_t kKeyUp = (1 << 30) | 82;
