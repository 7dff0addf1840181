/*
 * Paints a world's entities straight onto a surface in one pass, keeping no record of what was
 * drawn. DrawEntities walks the list and DrawEntity picks the way to fill by the shape's name.
 * Nothing here clears the surface, so earlier pixels stay wherever no entity covers them.
 */
#include "engine/draw.h"

#include <SDL.h>

#include "engine/console.h"
#include "engine/disc.h"

namespace {

// SDL rectangles take 32-bit values; larger coordinates keep their low 32 bits.
SDL_Rect RectOf(int64_t x, int64_t y, int64_t width, int64_t height) {
    // A coordinate of 2147483648, which is 2^31, turns into -2147483648.
    return SDL_Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
                    static_cast<int32_t>(height)};
}

Color DrawnColor(const Entity& entity) {
    const Color color = entity.GetColor();
    return color.IsUnset() ? Color{255, 0, 255, 255} : color;
}

// SDL_FillRect writes the pixel value without blending, so a colour with low alpha still replaces
// what lies beneath.
void FillRect(SDL_Surface* surface, const SDL_Rect& rect, Color color) {
    SDL_FillRect(surface, &rect, SDL_MapRGBA(surface->format, color.R, color.G, color.B, color.A));
}

void DrawDisc(SDL_Surface* surface, const Entity& entity, Color color) {
    // Each span becomes a rectangle one pixel high, so the disc is built up row by row.
    ForEachDiscSpan(
        entity.GetX(), entity.GetY(), entity.GetWidth(), entity.GetHeight(),
        [&](int64_t left, int64_t row, int64_t width) { FillRect(surface, RectOf(left, row, width, 1), color); });
}

}  // namespace

void DrawEntity(SDL_Surface* surface, const Entity& entity) {
    const Color color = DrawnColor(entity);
    const std::string& shape = entity.GetShape();
    if (shape == "rectangle") {
        FillRect(surface, RectOf(entity.GetX(), entity.GetY(), entity.GetWidth(), entity.GetHeight()), color);
    } else if (shape == "circle") {
        DrawDisc(surface, entity, color);
    } else {
        Print("Unknown shape '%s' for entity %s.%s\n", shape.c_str(), entity.GetEntityType().c_str(),
              entity.GetEntityName().c_str());
    }
}

void DrawEntities(SDL_Surface* surface, World& world) {
    const EntityList entities = world.GetEntities();
    for (const auto& entity : entities) DrawEntity(surface, *entity);
}
