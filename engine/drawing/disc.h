#pragma once

#include <cmath>
#include <cstdint>

// Calls `span(left, row, width)` for each one-pixel-high span of the disc drawn in the box at
// (x, y), `width` by `height`, top row first. The radius comes from the width alone; the height
// only sets the vertical centre and the number of rows. Each row is measured at its top edge,
// so an odd-width disc sits half a pixel left of its box centre. Rows outside the circle (only a
// disc taller than wide has them) and spans of width 0 are skipped.
template <typename Span>
void ForEachDiscSpan(int64_t x, int64_t y, int64_t width, int64_t height, Span span) {
    const double circleCenterX = static_cast<double>(x) + static_cast<double>(width) * 0.5;
    const double circleCenterY = static_cast<double>(y) + static_cast<double>(height) * 0.5;
    const double circleRadius = static_cast<double>(width) * 0.5;
    const double circleSquared = circleRadius * circleRadius;

    for (int64_t row = y; row < y + height; ++row) {
        const double fromCenter = static_cast<double>(row) - circleCenterY;
        const double radicand = circleSquared - fromCenter * fromCenter;
        if (radicand < 0) continue;
        const double spanEnd = circleCenterX + std::sqrt(radicand);
        const int64_t semiCircleLineWidth = static_cast<int64_t>(spanEnd) - x - width / 2;
        if (semiCircleLineWidth == 0) continue;
        span(x + width / 2 - semiCircleLineWidth, row, 2 * semiCircleLineWidth);
    }
}
