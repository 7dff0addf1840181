#include "engine/core/draw.h"

#include <SDL.h>

#include "engine/core/disc.h"
#include "engine/platform/console.h"

namespace {

// SDL rectangles take 32-bit values; larger coordinates keep their low 32 bits.
SDL_Rect RectOf(int64_t x, int64_t y, int64_t width, int64_t height) {
    return SDL_Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
                    static_cast<int32_t>(height)};
}

Color DrawnColor(const Entity& entity) {
    const Color color = entity.GetColor();
    return color.IsUnset() ? Color{255, 0, 255, 255} : color;
}

void FillRect(SDL_Surface* surface, const SDL_Rect& rect, Color color) {
    SDL_FillRect(surface, &rect, SDL_MapRGBA(surface->format, color.R, color.G, color.B, color.A));
}

void DrawDisc(SDL_Surface* surface, const DrawnShape& disc) {
    ForEachDiscSpan(disc.x, disc.y, disc.width, disc.height, [&](int64_t left, int64_t row, int64_t width) {
        FillRect(surface, RectOf(left, row, width, 1), disc.color);
    });
}

}  // namespace

void DrawEntity(SDL_Surface* surface, const Entity& entity, DrawnFrame& drawn) {
    const Color color = DrawnColor(entity);
    const std::string& shape = entity.GetShape();
    DrawnShape::Kind kind;
    if (shape == "rectangle") {
        kind = DrawnShape::Kind::Rectangle;
    } else if (shape == "circle") {
        kind = DrawnShape::Kind::Disc;
    } else {
        Print("Unknown shape '%s' for entity %s.%s\n", shape.c_str(), entity.GetEntityType().c_str(),
              entity.GetEntityName().c_str());
        return;
    }
    // A braced list reads the box in order: GetX, GetY, GetWidth, GetHeight.
    drawn.push_back({kind, color, entity.GetX(), entity.GetY(), entity.GetWidth(), entity.GetHeight()});
    const DrawnShape& drawing = drawn.back();
    if (kind == DrawnShape::Kind::Rectangle) {
        FillRect(surface, RectOf(drawing.x, drawing.y, drawing.width, drawing.height), drawing.color);
    } else {
        DrawDisc(surface, drawing);
    }
}

void DrawEntities(SDL_Surface* surface, World& world, DrawnFrame& drawn) {
    drawn.clear();
    const EntityList entities = world.GetEntities();
    for (const auto& entity : entities) DrawEntity(surface, *entity, drawn);
}
