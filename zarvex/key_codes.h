#pragma once

#include <cstdint>

// The keys the game uses, as the frame reports them: SDL key codes, in which a letter key is its
// lower-case ASCII code.
inline constexpr int64_t kKeyReturn = 13;
inline constexpr int64_t kKeyEscape = 27;
inline constexpr int64_t kKeyW = 119;
inline constexpr int64_t kKeyA = 97;
inline constexpr int64_t kKeyS = 115;
inline constexpr int64_t kKeyD = 100;
