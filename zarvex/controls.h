#pragma once

#include "engine/engine.h"
#include "zarvex/key_codes.h"

// A game controller plays as the keyboard does: the d-pad and the left stick steer as W, A, S and
// D, the bottom face button starts as Return and Start pauses as Escape.
inline ControllerBinding ZarvexControllerKeys() {
    return {
        {ControllerInput::DpadUp, kKeyW},           {ControllerInput::DpadLeft, kKeyA},
        {ControllerInput::DpadDown, kKeyS},         {ControllerInput::DpadRight, kKeyD},
        {ControllerInput::LeftStickUp, kKeyW},      {ControllerInput::LeftStickLeft, kKeyA},
        {ControllerInput::LeftStickDown, kKeyS},    {ControllerInput::LeftStickRight, kKeyD},
        {ControllerInput::ButtonSouth, kKeyReturn}, {ControllerInput::Start, kKeyEscape},
    };
}

// The arrow keys steer as W, A, S and D, with the same priority.
inline KeyBinding ZarvexKeyboardKeys() {
    return {{kKeyUp, kKeyW}, {kKeyLeft, kKeyA}, {kKeyDown, kKeyS}, {kKeyRight, kKeyD}};
}
