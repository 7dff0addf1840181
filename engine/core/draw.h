#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/contracts.h"

struct SDL_Surface;

// What drawing one entity put on a frame. A frame's pixels are a function of its list of these
// alone, so two frames with equal lists look the same.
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

// Draws every entity of `world` onto `surface` in list order, later ones covering earlier ones,
// and records in `drawn` (emptied first) what each put on it. The caller holds the world lock;
// the surface may be the window's or an offscreen one.
void DrawEntities(SDL_Surface* surface, World& world, DrawnFrame& drawn);

// Draws one entity: a "rectangle" over its box, a "circle" as a disc of one-pixel-high spans,
// anything else reported on the console instead. Appends what it drew to `drawn`.
void DrawEntity(SDL_Surface* surface, const Entity& entity, DrawnFrame& drawn);
