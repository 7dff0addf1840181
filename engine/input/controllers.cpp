/*
 * Translates SDL's button and axis numbers into inputs named by place, and owns the SDL controller
 * handles it opens. Opening takes a device index, but the handle is filed under the joystick's
 * instance id, which is what closing looks up. Each handle in the map stands for one open in SDL,
 * given back by one close, be it on removal, in CloseAll or in the destructor.
 */
#include "engine/input/controllers.h"

#include <SDL.h>

#include "engine/platform/fatal.h"

std::optional<ControllerInput> InputOfButton(uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return ControllerInput::ButtonSouth;
        case SDL_CONTROLLER_BUTTON_B:
            return ControllerInput::ButtonEast;
        case SDL_CONTROLLER_BUTTON_X:
            return ControllerInput::ButtonWest;
        case SDL_CONTROLLER_BUTTON_Y:
            return ControllerInput::ButtonNorth;
        case SDL_CONTROLLER_BUTTON_BACK:
            return ControllerInput::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return ControllerInput::Guide;
        case SDL_CONTROLLER_BUTTON_START:
            return ControllerInput::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return ControllerInput::LeftStickClick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return ControllerInput::RightStickClick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return ControllerInput::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return ControllerInput::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return ControllerInput::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return ControllerInput::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return ControllerInput::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return ControllerInput::DpadRight;
        default:
            return std::nullopt;
    }
}

std::optional<AxisDirections> DirectionsOfAxis(uint8_t axis) {
    // SDL's vertical axes grow downwards.
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return AxisDirections{ControllerInput::LeftStickLeft, ControllerInput::LeftStickRight};
        // Negative is up on this axis: a value of -20000 lies towards LeftStickUp, 20000 towards
        // LeftStickDown.
        case SDL_CONTROLLER_AXIS_LEFTY:
            return AxisDirections{ControllerInput::LeftStickUp, ControllerInput::LeftStickDown};
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return AxisDirections{ControllerInput::RightStickLeft, ControllerInput::RightStickRight};
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return AxisDirections{ControllerInput::RightStickUp, ControllerInput::RightStickDown};
        default:
            return std::nullopt;
    }
}

// After an earlier CloseAll the map is empty, so no handle is closed twice.
OpenControllers::~OpenControllers() { CloseAll(); }

void OpenControllers::Open(int32_t deviceIndex) {
    SDL_GameController* const controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        ReportToStandardError(SdlFailureReport("SDL_GameControllerOpen failed", SDL_GetError()));
        return;
    }
    // A device index can shift as controllers come and go, while the instance id stays with this
    // one until it is unplugged, so the map is keyed by the id.
    const int32_t instanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // SDL counts the opens of one controller; a second report of it keeps one open.
    if (!byInstanceId.emplace(instanceId, controller).second) SDL_GameControllerClose(controller);
}

void OpenControllers::Close(int32_t instanceId) {
    const auto open = byInstanceId.find(instanceId);
    // An id that never opened, or is closed already, ends here.
    if (open == byInstanceId.end()) return;
    SDL_GameControllerClose(open->second);
    // Erased only after the handle has been read from the entry, since erasing invalidates the
    // iterator.
    byInstanceId.erase(open);
}

void OpenControllers::CloseAll() {
    for (const auto& [instanceId, controller] : byInstanceId) SDL_GameControllerClose(controller);
    // The pointers dangle once closed; clearing them makes AnyOpen false and leaves a later Close
    // nothing to find.
    byInstanceId.clear();
}
