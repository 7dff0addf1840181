#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/contracts.h"

// What drawing one entity, or one glyph's rectangle, put on a frame, in the field's own coordinates. A frame's pixels are a
// function of its list of these and of where the field lies in the window alone, so two frames
// with equal lists look the same in the same window.
struct DrawnShape {
    enum class Kind : uint8_t { Rectangle, Disc };
    Kind kind = Kind::Rectangle;
    Color color;  // as drawn: the unset colour already replaced
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
    friend bool operator==(const DrawnShape&, const DrawnShape&) = default;
};
// Every shape of one frame, in the order drawn.
using DrawnFrame = std::vector<DrawnShape>;

// Records what drawing `world` puts on a frame in `drawn` (emptied first): the glyphs of its labels
// for `state`, then every entity in list order, above them. An entity whose shape cannot be drawn
// is reported on the console instead. The caller holds the world lock.
void RecordWorld(World& world, const FrameState& state, DrawnFrame& drawn);

// Appends what drawing one entity puts on a frame: a "rectangle" fills its box, a "circle" a
// disc in it; anything else is reported on the console instead and appends nothing.
void RecordEntity(const Entity& entity, DrawnFrame& drawn);
