#pragma once

#include "engine/drawing/damage.h"
#include "engine/drawing/drawn_frame.h"
#include "engine/drawing/field_mapping.h"

// What a picture holds: the frame last drawn on a buffer, or last handed to the screen, and where
// the field lay in it. From it comes what must change to make the picture show another frame, so
// that a presenter draws and hands on only that.
class ShownFrame {
public:
    // What must be drawn or handed on anew for the picture to show `drawn` at `field`: nothing
    // where it does already; the whole picture where what it holds is not known, or the field lay
    // elsewhere in it.
    Damage ChangesTo(const DrawnFrame& drawn, const FieldMapping& field) const {
        if (!known || field != mapping) return Damage::Whole();
        return ChangesBetween(shown, drawn, field);
    }

    // Takes `drawn` at `field` as what the picture holds now.
    void HandedOn(const DrawnFrame& drawn, const FieldMapping& field) {
        shown = drawn;
        mapping = field;
        known = true;
    }

    // The picture no longer holds the last frame as it must be shown: the window was exposed,
    // resized, shown or its focus changed, or the buffer was made anew.
    void Forget() { known = false; }

private:
    DrawnFrame shown;
    FieldMapping mapping;
    bool known = false;
};
