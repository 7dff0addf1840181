#pragma once

#include <cstdint>
#include <map>

// The inputs of a game controller, named by their place rather than their label: the bottom face
// button is A on one make of controller and Cross on another.
enum class ControllerInput : int32_t {
    ButtonSouth,
    ButtonEast,
    ButtonWest,
    ButtonNorth,
    Back,
    Guide,
    Start,
    LeftStickClick,
    RightStickClick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    LeftStickUp,
    LeftStickDown,
    LeftStickLeft,
    LeftStickRight,
    RightStickUp,
    RightStickDown,
    RightStickLeft,
    RightStickRight,
};

// The key code that each bound controller input stands for; an input left out does nothing.
using ControllerBinding = std::map<ControllerInput, int64_t>;
