#include "engine/drawing/draw.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "engine/drawing/disc.h"
#include "engine/drawing/wrapping.h"

namespace {

// SDL rectangles take 32-bit values; larger coordinates keep their low 32 bits.
SDL_Rect RectOf(int64_t x, int64_t y, int64_t width, int64_t height) {
    return SDL_Rect{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
                    static_cast<int32_t>(height)};
}

// Fills what of `rect` lies in the surface's clip box, worked out in 64 bits. SDL's own clipping
// adds a rectangle's place and size in a plain int: past the largest one it hands back a
// rectangle it never clipped, and the fill writes outside the pixels.
void FillRect(SDL_Surface* surface, const SDL_Rect& rect, Color color) {
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    const int64_t left = std::max<int64_t>(rect.x, clip.x);
    const int64_t top = std::max<int64_t>(rect.y, clip.y);
    const int64_t right = std::min(int64_t{rect.x} + rect.w, int64_t{clip.x} + clip.w);
    const int64_t bottom = std::min(int64_t{rect.y} + rect.h, int64_t{clip.y} + clip.h);
    if (right <= left || bottom <= top) return;
    const SDL_Rect inside = RectOf(left, top, right - left, bottom - top);
    SDL_FillRect(surface, &inside, SDL_MapRGBA(surface->format, color.R, color.G, color.B, color.A));
}

// Where the window's shape differs from the field's, a line in the bars along each of the
// field's edges that has a bar beyond it, so that the player sees where the field ends.
void DrawFieldEdges(SDL_Surface* surface, const FieldMapping& field) {
    if (field.width <= 0 || field.height <= 0) return;
    const int64_t right = field.left + field.width;
    const int64_t bottom = field.top + field.height;
    if (field.left > 0) FillRect(surface, RectOf(field.left - 1, field.top, 1, field.height), kFieldEdgeColor);
    if (right < surface->w) FillRect(surface, RectOf(right, field.top, 1, field.height), kFieldEdgeColor);
    if (field.top > 0) FillRect(surface, RectOf(field.left, field.top - 1, field.width, 1), kFieldEdgeColor);
    if (bottom < surface->h) FillRect(surface, RectOf(field.left, bottom, field.width, 1), kFieldEdgeColor);
}

}  // namespace

void DrawShape(SDL_Surface* surface, const DrawnShape& shape, const FieldMapping& field) {
    const auto [left, top, right, bottom] = field.EdgesOf(shape.x, shape.y, shape.width, shape.height);
    const int64_t width = WrappingDifference(right, left);
    const int64_t height = WrappingDifference(bottom, top);
    if (shape.kind == DrawnShape::Kind::Rectangle) {
        FillRect(surface, RectOf(left, top, width, height), shape.color);
        return;
    }
    // Only the rows that can be seen: those of the clip box, the damage box being drawn.
    SDL_Rect clip;
    SDL_GetClipRect(surface, &clip);
    ForEachDiscSpan(left, top, width, height, clip.y, int64_t{clip.y} + clip.h,
                    [&](int64_t spanLeft, int64_t row, int64_t spanWidth) {
                        FillRect(surface, RectOf(spanLeft, row, spanWidth, 1), shape.color);
                    });
}

void DrawFrame(SDL_Surface* surface, const DrawnFrame& drawn, const FieldMapping& field) {
    SDL_FillRect(surface, nullptr, 0);
    DrawFieldEdges(surface, field);
    const SDL_Rect fieldRect = RectOf(field.left, field.top, field.width, field.height);
    SDL_SetClipRect(surface, &fieldRect);
    for (const DrawnShape& shape : drawn) DrawShape(surface, shape, field);
    SDL_SetClipRect(surface, nullptr);
}

void DrawChanges(SDL_Surface* surface, const DrawnFrame& drawn, const FieldMapping& field, const Damage& damage) {
    if (damage.whole) {
        DrawFrame(surface, drawn, field);
        return;
    }
    std::vector<PixelBox> footprints;
    footprints.reserve(drawn.size());
    for (const DrawnShape& shape : drawn) footprints.push_back(FootprintOf(shape, field));
    for (const PixelBox& box : damage.boxes) {
        const SDL_Rect boxRect = RectOf(box.x, box.y, box.width, box.height);
        SDL_SetClipRect(surface, &boxRect);
        SDL_FillRect(surface, &boxRect, 0);
        for (size_t i = 0; i < drawn.size(); ++i) {
            if (!Intersection(footprints[i], box).Empty()) DrawShape(surface, drawn[i], field);
        }
    }
    SDL_SetClipRect(surface, nullptr);
}
