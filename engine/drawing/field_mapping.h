#pragma once

#include <cstdint>

// Where the field (the world's coordinates, from 0,0 to its width and height) lies in a window:
// the largest rectangle of the field's shape that fits, centred, with bars on the other sides.
// A field coordinate maps to the window pixel it falls in, so every edge lands on a whole pixel
// and a shape is filled, never blended. In a window of the field's own size it maps every
// coordinate to itself.
struct FieldMapping {
    int64_t fieldWidth = 0;
    int64_t fieldHeight = 0;
    // The field's rectangle in window pixels.
    int64_t left = 0;
    int64_t top = 0;
    int64_t width = 0;
    int64_t height = 0;

    // The window column and row where the field's column `x` and row `y` begin.
    int64_t X(int64_t x) const;
    int64_t Y(int64_t y) const;
    // The window columns and rows where the edges of the field's box at (x, y), `width` by
    // `height`, begin; the far edges wrap as the drawing's 32-bit rectangles do.
    struct Edges {
        int64_t left, top, right, bottom;
    };
    Edges EdgesOf(int64_t x, int64_t y, int64_t width, int64_t height) const;
    friend bool operator==(const FieldMapping&, const FieldMapping&) = default;
};

// The mapping of a `fieldWidth` by `fieldHeight` field onto a window of the given pixel size. A
// window too small to hold a single pixel of it gets an empty rectangle.
FieldMapping MapField(int64_t fieldWidth, int64_t fieldHeight, int64_t windowWidth, int64_t windowHeight);
