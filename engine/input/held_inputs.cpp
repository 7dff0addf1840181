/*
 * Keeps one map from source to code, so a source holds at most one code while several sources may
 * share one. The bulk releases differ only in the test on the source they give ReleaseWhere.
 */
#include "engine/input/held_inputs.h"

#include <algorithm>

void HeldInputs::Hold(InputSource source, int64_t code) { codeBySource[source] = code; }

void HeldInputs::Release(InputSource source) { codeBySource.erase(source); }

bool HeldInputs::Holds(InputSource source) const { return codeBySource.contains(source); }

bool HeldInputs::IsHeld(int64_t code) const {
    return std::ranges::any_of(codeBySource, [code](const auto& held) { return held.second == code; });
}

std::vector<int64_t> HeldInputs::ReleaseController(int32_t device) {
    return ReleaseWhere([device](InputSource source) { return source.Device == device; });
}

std::vector<int64_t> HeldInputs::ReleaseControllers() {
    return ReleaseWhere([](InputSource source) { return source.Device != kKeyboardDevice; });
}

template <typename Predicate>
std::vector<int64_t> HeldInputs::ReleaseWhere(Predicate releases) {
    std::vector<int64_t> released;
    for (auto held = codeBySource.begin(); held != codeBySource.end();) {
        if (!releases(held->first)) {
            ++held;
            continue;
        }
        released.push_back(held->second);
        held = codeBySource.erase(held);
    }
    // Must follow the loop: with all matching sources gone, a code still held has another holder,
    // such as the keyboard, and is not returned.
    std::erase_if(released, [this](int64_t code) { return IsHeld(code); });
    // unique drops only equal neighbours, so 5, 3, 5 is first sorted to 3, 5, 5.
    std::ranges::sort(released);
    const auto [first, last] = std::ranges::unique(released);
    released.erase(first, last);
    return released;
}
