#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <vector>

// The keyboard, as a device beside the controllers, whose SDL instance ids are never negative.
inline constexpr int32_t kKeyboardDevice = -1;

// One thing that can hold a key code: a key code of the keyboard, or one input of one controller.
struct InputSource {
    int32_t Device;  // kKeyboardDevice, or the controller's SDL instance id
    int32_t Input;   // the key code, or the ControllerInput
    auto operator<=>(const InputSource&) const = default;
};

// Which sources hold which key codes: a code is held while any source holds it.
class HeldInputs {
public:
    // Records that `source` holds `code`, in place of whatever it held before.
    void Hold(InputSource source, int64_t code);
    // Lets go of whatever `source` held.
    void Release(InputSource source);
    bool Holds(InputSource source) const;
    bool IsHeld(int64_t code) const;
    // Lets go of everything that one controller, or every controller, holds; returns the codes
    // that no source holds any more, each once.
    std::vector<int64_t> ReleaseController(int32_t device);
    std::vector<int64_t> ReleaseControllers();

private:
    template <typename Predicate>
    std::vector<int64_t> ReleaseWhere(Predicate releases);

    std::map<InputSource, int64_t> codeBySource;
};
