#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/drawing/wrapping.h"

// `value` as a 64-bit integer, the nearest one where it lies beyond them.
inline int64_t ClampedToInt64(double value) {
    if (!(value > -9.2e18)) return std::numeric_limits<int64_t>::min();
    if (!(value < 9.2e18)) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(value);
}

// Calls `span(left, row, width)` for each one-pixel-high span of the disc drawn in the box at
// (x, y), `width` by `height`, that falls on a row from `firstRow` up to but not including
// `endRow`, rows from the top. The radius comes from the width alone; the height only sets the
// vertical centre and the number of rows. Each row is measured at its top edge, so an odd-width
// disc sits half a pixel left of its box centre. Rows outside the circle (only a disc taller than
// wide has them) and spans of width 0 are skipped.
//
// Places keep their low 32 bits, as SDL's rectangles do, so a row of the box lands where its low
// 32 bits say: only the rows that land from `firstRow` to `endRow` are visited, however tall the
// disc (those two are 32-bit values). Where the circle is more than 2^32 rows tall, so that rows
// land on one another, the first two that land on a row are drawn and the rest left out. Defined
// for every 64-bit box.
template <typename Span>
void ForEachDiscSpan(int64_t x, int64_t y, int64_t width, int64_t height, int64_t firstRow, int64_t endRow,
                     Span span) {
    if (width <= 0 || height <= 0) return;
    constexpr uint64_t kWrap = uint64_t{1} << 32;
    constexpr int kMostLandingOnARow = 2;
    // Measured from the box's middle, a whole pixel, so that the distances stay small and exact
    // however far out the box lies.
    const int64_t middle = WrappingSum(x, width / 2);
    const double oddHalf = width % 2 == 1 ? 0.5 : 0.0;
    const double circleRadius = static_cast<double>(width) * 0.5;
    const double circleSquared = circleRadius * circleRadius;
    const double rowsAboveCenter = static_cast<double>(height) * 0.5;
    // The rows of the box, counted from its top, that the circle may reach.
    const uint64_t nearest = static_cast<uint64_t>(
        std::clamp<int64_t>(ClampedToInt64(std::floor(rowsAboveCenter - circleRadius)) - 1, 0, height - 1));
    const uint64_t furthest = static_cast<uint64_t>(
        std::clamp<int64_t>(ClampedToInt64(std::ceil(rowsAboveCenter + circleRadius)) + 1, 0, height - 1));
    const uint32_t top = static_cast<uint32_t>(y);
    for (int64_t row = firstRow; row < endRow; ++row) {
        // The box's rows that land on this one are `onRow` from its top, and every 2^32 after.
        const uint64_t onRow = static_cast<uint32_t>(static_cast<uint32_t>(row) - top);
        uint64_t below = nearest - nearest % kWrap + onRow;
        if (below < nearest) below += kWrap;
        for (int landed = 0; landed < kMostLandingOnARow && below <= furthest; ++landed, below += kWrap) {
            const double fromCenter = static_cast<double>(below) - rowsAboveCenter;
            const double radicand = circleSquared - fromCenter * fromCenter;
            if (radicand < 0) continue;
            // The span ends where the circle does, cut to a whole pixel towards the field's
            // origin, as converting the row's end to an integer would cut it.
            const double reach = oddHalf + std::sqrt(radicand);
            const bool endsLeftOfTheOrigin = middle < 0 && reach < -static_cast<double>(middle);
            const int64_t semiCircleLineWidth = ClampedToInt64(endsLeftOfTheOrigin ? std::ceil(reach) : std::floor(reach));
            if (semiCircleLineWidth == 0) continue;
            span(WrappingDifference(middle, semiCircleLineWidth), row, WrappingSum(semiCircleLineWidth, semiCircleLineWidth));
        }
    }
}
