#pragma once

#include "engine/drawing/drawn_frame.h"

// What the screen was last handed, so that a presenter hands on, and the render loop draws, only
// a frame that changes what the screen shows.
class ShownFrame {
public:
    // Whether the screen shows what `drawn` records already: the last frame handed on recorded the
    // same, and the screen has not lost it since.
    bool Shows(const DrawnFrame& drawn) const { return known && drawn == shown; }

    // Takes `drawn` as what the screen shows now.
    void HandedOn(const DrawnFrame& drawn) {
        shown = drawn;
        known = true;
    }

    // The screen no longer holds the last frame as it must be shown: the window was exposed,
    // resized, shown or its focus changed, or the buffers it was shown from were made anew.
    void Forget() { known = false; }

private:
    DrawnFrame shown;
    bool known = false;
};
