#include "engine/drawing/field_mapping.h"

#include <algorithm>

#include "engine/drawing/wrapping.h"

namespace {

// Coordinates this far out lie off every window at every scale; clamping them keeps the product
// of a coordinate and a window size inside 64 bits.
constexpr int64_t kFarOff = int64_t{1} << 31;

int64_t FloorDivide(int64_t numerator, int64_t denominator) {
    const int64_t quotient = numerator / denominator;
    return quotient * denominator > numerator ? quotient - 1 : quotient;
}

// Where field coordinate `at` of a field `fieldSize` long begins on a span of `size` pixels from
// `origin`. At scale 1 coordinates pass through unclamped, wrapping as the 32-bit values of SDL's
// rectangles do, so that a window of the field's own size shows what it always has.
int64_t Scaled(int64_t at, int64_t fieldSize, int64_t origin, int64_t size) {
    if (size == fieldSize) return WrappingSum(origin, at);
    return origin + FloorDivide(std::clamp(at, -kFarOff, kFarOff) * size, fieldSize);
}

}  // namespace

int64_t FieldMapping::X(int64_t x) const { return Scaled(x, fieldWidth, left, width); }

int64_t FieldMapping::Y(int64_t y) const { return Scaled(y, fieldHeight, top, height); }

FieldMapping::Edges FieldMapping::EdgesOf(int64_t x, int64_t y, int64_t boxWidth, int64_t boxHeight) const {
    return {X(x), Y(y), X(WrappingSum(x, boxWidth)), Y(WrappingSum(y, boxHeight))};
}

FieldMapping MapField(int64_t fieldWidth, int64_t fieldHeight, int64_t windowWidth, int64_t windowHeight) {
    FieldMapping mapping{fieldWidth, fieldHeight, 0, 0, 0, 0};
    if (fieldWidth <= 0 || fieldHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return mapping;
    // The window is as wide as the field's shape allows, or as high: whichever side limits it.
    if (windowWidth * fieldHeight <= windowHeight * fieldWidth) {
        mapping.width = windowWidth;
        mapping.height = windowWidth * fieldHeight / fieldWidth;
    } else {
        mapping.height = windowHeight;
        mapping.width = windowHeight * fieldWidth / fieldHeight;
    }
    if (mapping.width == 0 || mapping.height == 0) mapping.width = mapping.height = 0;
    mapping.left = (windowWidth - mapping.width) / 2;
    mapping.top = (windowHeight - mapping.height) / 2;
    return mapping;
}
