#include "engine/draw.h"

#include <SDL.h>

#include <cmath>

#include "engine/console.h"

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

// The radius comes from the width alone; the height only sets the vertical centre and the number
// of rows. Each row is measured at its top edge, so an odd-width disc sits half a pixel left of
// its box centre.
void DrawDisc(SDL_Surface* surface, const Entity& entity, Color color) {
    const int64_t x = entity.GetX();
    const int64_t y = entity.GetY();
    const int64_t width = entity.GetWidth();
    const int64_t height = entity.GetHeight();

    const double circleCenterX = static_cast<double>(x) + static_cast<double>(width) * 0.5;
    const double circleCenterY = static_cast<double>(y) + static_cast<double>(height) * 0.5;
    const double circleRadius = static_cast<double>(width) * 0.5;
    const double circleSquared = circleRadius * circleRadius;

    for (int64_t row = y; row < y + height; ++row) {
        const double fromCenter = static_cast<double>(row) - circleCenterY;
        const double radicand = circleSquared - fromCenter * fromCenter;
        // Only a disc taller than it is wide has rows outside the circle.
        if (radicand < 0) continue;
        const double spanEnd = circleCenterX + std::sqrt(radicand);
        const int64_t semiCircleLineWidth = static_cast<int64_t>(spanEnd) - x - width / 2;
        if (semiCircleLineWidth == 0) continue;
        FillRect(surface, RectOf(x + width / 2 - semiCircleLineWidth, row, 2 * semiCircleLineWidth, 1), color);
    }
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
