/*
 * Splits drawing into two steps with a plain list between them. RecordEntities asks the world's
 * entities for their looks and turns them into shapes; DrawFrame then paints from that list alone.
 * Only the recording step touches the world, so only it needs the world lock.
 */
#include "engine/core/draw.h"

#include <SDL.h>

#include "engine/core/disc.h"
#include "engine/platform/console.h"

namespace {

// SDL rectangles take 32-bit values; larger coordinates keep their low 32 bits.
SDL_Rect RectOf(int64_t x, int64_t y, int64_t width, int64_t height) {
    // A coordinate of 4294967301, which is 2^32 + 5, becomes 5.
    return SDL_Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
                    static_cast<int32_t>(height)};
}

// Only all four channels at 0 count as unset: opaque black, {0, 0, 0, 255}, is kept.
Color DrawnColor(const Entity& entity) {
    const Color color = entity.GetColor();
    return color.IsUnset() ? Color{255, 0, 255, 255} : color;
}

void FillRect(SDL_Surface* surface, const SDL_Rect& rect, Color color) {
    SDL_FillRect(surface, &rect, SDL_MapRGBA(surface->format, color.R, color.G, color.B, color.A));
}

}  // namespace

void RecordEntity(const Entity& entity, DrawnFrame& drawn) {
    const Color color = DrawnColor(entity);
    const std::string& shape = entity.GetShape();
    DrawnShape::Kind kind;
    if (shape == "rectangle") {
        kind = DrawnShape::Kind::Rectangle;
    } else if (shape == "circle") {
        kind = DrawnShape::Kind::Disc;
    } else {
        // Leaves no entry in the list, and the message repeats each time the entity is recorded.
        Print("Unknown shape '%s' for entity %s.%s\n", shape.c_str(), entity.GetEntityType().c_str(),
              entity.GetEntityName().c_str());
        return;
    }
    // A braced list reads the box in order: GetX, GetY, GetWidth, GetHeight.
    drawn.push_back({kind, color, entity.GetX(), entity.GetY(), entity.GetWidth(), entity.GetHeight()});
}

void RecordEntities(World& world, DrawnFrame& drawn) {
    drawn.clear();
    // The copied shared pointers also keep each entity alive for the whole walk.
    const EntityList entities = world.GetEntities();
    for (const auto& entity : entities) RecordEntity(*entity, drawn);
}

void DrawShape(SDL_Surface* surface, const DrawnShape& shape) {
    if (shape.kind == DrawnShape::Kind::Rectangle) {
        FillRect(surface, RectOf(shape.x, shape.y, shape.width, shape.height), shape.color);
        return;
    }
    ForEachDiscSpan(shape.x, shape.y, shape.width, shape.height, [&](int64_t left, int64_t row, int64_t width) {
        FillRect(surface, RectOf(left, row, width, 1), shape.color);
    });
}

void DrawFrame(SDL_Surface* surface, const DrawnFrame& drawn) {
    // A null rectangle covers the surface's whole clip area; without this fill, a moved shape
    // would leave its old picture behind.
    SDL_FillRect(surface, nullptr, 0);
    for (const DrawnShape& shape : drawn) DrawShape(surface, shape);
}
