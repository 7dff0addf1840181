#pragma once

#include <cstdint>
#include <string>

#include "engine/core/color.h"

// A line of text a world asks the frame to show, in the frame's own pixel font: capitals, digits
// and a few signs on a grid of 5 by 7 dots, a dot's width apart. Lower-case letters are drawn as
// capitals, and any other character as a plain box.
struct Label {
    std::string text;  // UTF-8, one line
    // The top left corner of the first character, in the field's coordinates.
    int64_t x = 0;
    int64_t y = 0;
    // The side of one dot, in the field's units: a character is 5 of them wide and 7 high.
    int64_t size = 1;
    Color color;
    friend bool operator==(const Label&, const Label&) = default;
};

// What the frame knows of the player's setup that a world may want to show.
struct FrameState {
    bool soundMuted = false;
    bool controllerConnected = false;
};
