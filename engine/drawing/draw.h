#pragma once

#include "engine/drawing/damage.h"
#include "engine/drawing/drawn_frame.h"
#include "engine/drawing/field_mapping.h"

struct SDL_Surface;

// The line that marks the field's edge in the bars beside it: dim, so that it is never taken for
// a shape.
inline constexpr Color kFieldEdgeColor{64, 64, 64, 255};

// Clears `surface` to black and draws every shape of `drawn` on it in order, later ones covering
// earlier ones, where `field` puts them: only inside the field's rectangle, so that the bars
// beside it stay black but for a line of kFieldEdgeColor along each edge of the field that has a
// bar beyond it. The surface may be the window's or an offscreen one.
void DrawFrame(SDL_Surface* surface, const DrawnFrame& drawn, const FieldMapping& field);

// Draws one shape where `field` puts it: a rectangle over its box, a disc as one-pixel-high
// spans of the disc in its box's window pixels.
void DrawShape(SDL_Surface* surface, const DrawnShape& shape, const FieldMapping& field);

// Brings a surface that holds another frame's picture, drawn at the same `field`, to the picture
// of `drawn` over `damage`: each box cleared to black and every shape whose footprint touches it
// drawn again in order, clipped to the box; the whole frame where the damage is whole. The pixels
// come out as a whole drawing of `drawn` would make them.
void DrawChanges(SDL_Surface* surface, const DrawnFrame& drawn, const FieldMapping& field, const Damage& damage);
