#include "engine/drawing/damage.h"

#include <algorithm>

namespace {

// Beyond this a coordinate may not survive the drawing's 32-bit rectangles as it is.
constexpr int64_t kPlainCoordinate = int64_t{1} << 30;
// Boxes this close are drawn as one: a few more pixels cost less than another pass over the list.
constexpr int64_t kMergeGap = 8;
// More changed places than this are spread over the field in play: the frame is drawn whole
// rather than box by box.
constexpr size_t kMostBoxes = 64;

bool Plain(int64_t value) { return value > -kPlainCoordinate && value < kPlainCoordinate; }

PixelBox FieldBox(const FieldMapping& field) { return {field.left, field.top, field.width, field.height}; }

PixelBox Union(const PixelBox& a, const PixelBox& b) {
    const int64_t left = std::min(a.x, b.x);
    const int64_t top = std::min(a.y, b.y);
    const int64_t right = std::max(a.x + a.width, b.x + b.width);
    const int64_t bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

bool Near(const PixelBox& a, const PixelBox& b) {
    return a.x <= b.x + b.width + kMergeGap && b.x <= a.x + a.width + kMergeGap &&
           a.y <= b.y + b.height + kMergeGap && b.y <= a.y + a.height + kMergeGap;
}

// Merges boxes that overlap or lie near each other until none do.
std::vector<PixelBox> Merged(std::vector<PixelBox> boxes) {
    for (bool merging = true; merging;) {
        merging = false;
        for (size_t i = 0; i < boxes.size() && !merging; ++i) {
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                if (!Near(boxes[i], boxes[j])) continue;
                boxes[i] = Union(boxes[i], boxes[j]);
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                merging = true;
                break;
            }
        }
    }
    return boxes;
}

}  // namespace

PixelBox Intersection(const PixelBox& a, const PixelBox& b) {
    const int64_t left = std::max(a.x, b.x);
    const int64_t top = std::max(a.y, b.y);
    const int64_t right = std::min(a.x + a.width, b.x + b.width);
    const int64_t bottom = std::min(a.y + a.height, b.y + b.height);
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

PixelBox FootprintOf(const DrawnShape& shape, const FieldMapping& field) {
    const auto [left, top, right, bottom] = field.EdgesOf(shape.x, shape.y, shape.width, shape.height);
    if (!Plain(left) || !Plain(top) || !Plain(right) || !Plain(bottom)) return FieldBox(field);
    if (bottom <= top) return {};
    if (shape.kind == DrawnShape::Kind::Rectangle) {
        return right <= left ? PixelBox{} : Intersection({left, top, right - left, bottom - top}, FieldBox(field));
    }
    // A disc of no width still has rows, whose spans the circle's arithmetic puts left of it.
    if (right <= left) return FieldBox(field);
    // An odd-width disc sits half a pixel left of its box's centre, and may reach a column left.
    const int64_t reachesLeft = (right - left) % 2;
    return Intersection({left - reachesLeft, top, right - left + reachesLeft, bottom - top}, FieldBox(field));
}

Damage ChangesBetween(const DrawnFrame& before, const DrawnFrame& after, const FieldMapping& field) {
    const size_t common = std::min(before.size(), after.size());
    // Shapes only in the longer list count as many places as they are.
    size_t places = before.size() - common + after.size() - common;
    if (places > kMostBoxes) return Damage::Whole();
    std::vector<PixelBox> changed;
    const auto add = [&](const DrawnShape& shape) {
        const PixelBox footprint = FootprintOf(shape, field);
        if (!footprint.Empty()) changed.push_back(footprint);
    };
    for (size_t i = 0; i < common; ++i) {
        if (before[i] == after[i]) continue;
        places += 2;
        if (places > kMostBoxes) return Damage::Whole();
        add(before[i]);
        add(after[i]);
    }
    for (size_t i = common; i < before.size(); ++i) add(before[i]);
    for (size_t i = common; i < after.size(); ++i) add(after[i]);
    if (changed.empty()) return {};

    std::vector<PixelBox> boxes = Merged(std::move(changed));
    int64_t area = 0;
    for (const PixelBox& box : boxes) area += box.width * box.height;
    // Merged boxes do not overlap, so their areas add up.
    if (2 * area >= field.width * field.height) return Damage::Whole();
    return {false, std::move(boxes)};
}
