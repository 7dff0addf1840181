#pragma once

#include "engine/core/draw.h"

// What the screen was last handed, so that a presenter hands on only a frame that changes what
// the screen shows. Every pass still draws in full; an unchanged frame just stays with the game.
class ShownFrame {
public:
    // Whether a frame that drew `drawn` must go to the screen: it differs from the last one handed
    // on, or the screen holds none since the last Forget. Then takes it as the one shown.
    bool HandOn(const DrawnFrame& drawn) {
        if (known && drawn == shown) return false;
        shown = drawn;
        known = true;
        return true;
    }

    // The screen no longer holds the last frame as it must be shown: the window was exposed,
    // resized, shown or its focus changed, or the buffers it was shown from were made anew.
    void Forget() { known = false; }

private:
    DrawnFrame shown;
    bool known = false;
};
