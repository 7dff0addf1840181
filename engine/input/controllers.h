#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "engine/input/controller_binding.h"

struct _SDL_GameController;

// A stick this far from its centre along an axis, or nearer, steers nothing along it: a worn
// stick rests a little off centre. Out of SDL's range of 32767 either way.
inline constexpr int16_t kStickDeadZone = 8000;

// The input an SDL game-controller button is, or nothing for one without a name here.
std::optional<ControllerInput> InputOfButton(uint8_t button);

// The two directions of one stick axis: towards its negative end (left, or up) and its positive.
struct AxisDirections {
    ControllerInput Negative;
    ControllerInput Positive;
};
// The directions of an SDL game-controller axis, or nothing for a trigger.
std::optional<AxisDirections> DirectionsOfAxis(uint8_t axis);

// The game controllers the frame has opened, by SDL instance id. Render thread.
class OpenControllers {
public:
    OpenControllers() = default;
    OpenControllers(const OpenControllers&) = delete;
    OpenControllers& operator=(const OpenControllers&) = delete;
    ~OpenControllers();

    // Opens the controller at an SDL device index, once however often it is reported. One that
    // cannot be opened is reported on stderr and plays no part.
    void Open(int32_t deviceIndex);
    // Closes the controller of an SDL instance id, if it is open.
    void Close(int32_t instanceId);
    void CloseAll();
    bool AnyOpen() const { return !byInstanceId.empty(); }

private:
    std::map<int32_t, _SDL_GameController*> byInstanceId;
};
