#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/label.h"
#include "engine/drawing/drawn_frame.h"

// The frame's own font: each character a few rectangles on a grid of 5 by 7 dots.
inline constexpr int64_t kGlyphDotsWide = 5;
inline constexpr int64_t kGlyphDotsHigh = 7;
// From one character's left edge to the next one's, in dots.
inline constexpr int64_t kGlyphAdvance = kGlyphDotsWide + 1;

// Whether the font draws `character` as itself, a lower-case letter counted as its capital;
// every other character is drawn as a plain box.
bool FontHas(char32_t character);

// How many characters `text` shows: one per UTF-8 code point.
int64_t CharactersIn(std::string_view text);

// The width of `text` drawn with dots of `size`, from its first character's left edge to its
// last one's right edge, in the field's units; 0 for an empty text.
int64_t LabelWidth(std::string_view text, int64_t size);
// And its height.
inline int64_t LabelHeight(int64_t size) { return kGlyphDotsHigh * size; }

// Appends the rectangles that draw `label`, character by character in its colour. A label whose
// far edge lies past the 64-bit coordinates is cut off before it.
void RecordLabel(const Label& label, DrawnFrame& drawn);
