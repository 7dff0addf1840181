#pragma once

#include <SDL.h>

#include <string>

// A game controller made with SDL's virtual-joystick API, in the process's own SDL: it has SDL's
// standard buttons, up to the d-pad, and axes, numbered in SDL's order. Needs SDL's joystick subsystem.
class VirtualController {
public:
    VirtualController() {
        const int deviceIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                          SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, 0);
        if (deviceIndex < 0) return;
        // Not every SDL maps a virtual joystick as a controller by itself; this gives the mapping
        // a controller of this kind has, as SDL_GAMECONTROLLERCONFIG would.
        if (!SDL_IsGameController(deviceIndex)) SDL_GameControllerAddMapping(MappingFor(deviceIndex).c_str());
        joystick = SDL_JoystickOpen(deviceIndex);
        if (joystick != nullptr) instanceId = SDL_JoystickInstanceID(joystick);
    }
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;
    ~VirtualController() { Unplug(); }

    bool Plugged() const { return joystick != nullptr; }
    SDL_JoystickID InstanceId() const { return instanceId; }

    void SetButton(SDL_GameControllerButton button, bool pressed) {
        SDL_JoystickSetVirtualButton(joystick, button, pressed ? SDL_PRESSED : SDL_RELEASED);
    }
    void SetAxis(SDL_GameControllerAxis axis, int16_t value) { SDL_JoystickSetVirtualAxis(joystick, axis, value); }

    // Whether SDL has taken up what was set, in its joystick update: that update queues the
    // events for it, so any event the game sees after those comes after them.
    bool Shows(SDL_GameControllerButton button, bool pressed) const {
        return (SDL_JoystickGetButton(joystick, button) == SDL_PRESSED) == pressed;
    }
    bool Shows(SDL_GameControllerAxis axis, int16_t value) const {
        return SDL_JoystickGetAxis(joystick, axis) == value;
    }

    void Unplug() {
        if (joystick == nullptr) return;
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int index = 0; index < SDL_NumJoysticks(); ++index) {
            if (SDL_JoystickGetDeviceInstanceID(index) == instanceId) SDL_JoystickDetachVirtual(index);
        }
    }

private:
    static std::string MappingFor(int deviceIndex) {
        char guid[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(deviceIndex), guid, sizeof guid);
        return std::string(guid) +
               ",Virtual controller,a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,rightstick:b8,"
               "leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,"
               "rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,";
    }

    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID instanceId = -1;
};
