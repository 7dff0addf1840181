#pragma once

#include <cstdint>
#include <vector>

#include "engine/drawing/drawn_frame.h"
#include "engine/drawing/field_mapping.h"

// A rectangle of window pixels: columns x to x + width - 1, rows y to y + height - 1.
struct PixelBox {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// The part of a window's picture to draw anew, or to hand on: all of it, or a few boxes of it
// (none: nothing at all).
struct Damage {
    bool whole = false;
    std::vector<PixelBox> boxes;

    static Damage Whole() { return {true, {}}; }
    bool Nothing() const { return !whole && boxes.empty(); }
};

// The pixels two boxes share; empty where they share none.
PixelBox Intersection(const PixelBox& a, const PixelBox& b);

// The window pixels that drawing `shape` at `field` may touch: its box clipped to the field,
// and for a disc of odd width the column left of it, where such a disc reaches. Where the coordinates
// are too far out to tell what the drawing's 32-bit rectangles make of them, the whole field.
PixelBox FootprintOf(const DrawnShape& shape, const FieldMapping& field);

// Where the pictures of `before` and `after`, each drawn whole at `field`, differ: the
// footprints of every shape that moved, appeared, went away or changed, at its old and its new
// place, merged into a few boxes; or the whole window where they would cover most of the field,
// or are so many that they lie all over it.
// The shapes both lists begin with, and those both end with, are left out; of the rest, a shape
// counts as changed where it differs from the one at the same place in the other list, so that
// any pixel outside the boxes has the same shapes over it, in the same order, in both.
Damage ChangesBetween(const DrawnFrame& before, const DrawnFrame& after, const FieldMapping& field);
