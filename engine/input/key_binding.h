#pragma once

#include <cstdint>
#include <map>

// The key code that each bound keyboard key stands for, both in the frame's numbering: the world
// sees the bound code, held and let go as the key is. A key left out stands for itself.
using KeyBinding = std::map<int64_t, int64_t>;
