#include "engine/drawing/damage.h"

#include <algorithm>
#include <optional>
#include <vector>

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


// The fewest shapes to take out of one list and put into it to make the other: what is left of
// both is the same shapes in the same order.
struct ShapeEdits {
    std::vector<size_t> gone;  // indices into the list before
    std::vector<size_t> come;  // indices into the list after
};

// Myers's difference of the two lists, or nothing where it takes more than `most` edits.
std::optional<ShapeEdits> EditsBetween(const DrawnFrame& before, const DrawnFrame& after, size_t most) {
    const auto n = static_cast<int64_t>(before.size());
    const auto m = static_cast<int64_t>(after.size());
    const auto limit = static_cast<int64_t>(most);
    // furthest[d][k + limit + 1]: how far along `before` the furthest path of d edits on
    // diagonal k (x - y) reaches.
    std::vector<std::vector<int64_t>> furthest;
    std::vector<int64_t> reach(size_t(2 * limit + 3), 0);
    for (int64_t d = 0; d <= limit; ++d) {
        for (int64_t k = -d; k <= d; k += 2) {
            const size_t at = size_t(k + limit + 1);
            int64_t x = (k == -d || (k != d && reach[at - 1] < reach[at + 1])) ? reach[at + 1] : reach[at - 1] + 1;
            int64_t y = x - k;
            while (x < n && y < m && before[size_t(x)] == after[size_t(y)]) {
                ++x;
                ++y;
            }
            reach[at] = x;
            if (x < n || y < m) continue;
            furthest.push_back(reach);
            // Back from the end: each step of d undoes one edit.
            ShapeEdits edits;
            for (int64_t step = d, diagonal = k; step > 0; --step) {
                const std::vector<int64_t>& earlier = furthest[size_t(step - 1)];
                const size_t here = size_t(diagonal + limit + 1);
                const bool down = diagonal == -step || (diagonal != step && earlier[here - 1] < earlier[here + 1]);
                const int64_t previous = down ? diagonal + 1 : diagonal - 1;
                const int64_t startX = earlier[size_t(previous + limit + 1)];
                if (down) {
                    edits.come.push_back(size_t(startX - previous));
                } else {
                    edits.gone.push_back(size_t(startX));
                }
                diagonal = previous;
            }
            return edits;
        }
        furthest.push_back(reach);
    }
    return std::nullopt;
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
    std::optional<ShapeEdits> edits = EditsBetween(before, after, kMostBoxes);
    if (!edits) return Damage::Whole();
    std::vector<PixelBox> changed;
    const auto add = [&](const DrawnShape& shape) {
        const PixelBox footprint = FootprintOf(shape, field);
        if (!footprint.Empty()) changed.push_back(footprint);
    };
    // In list order, a shape that went before the one that came in its place.
    std::sort(edits->gone.begin(), edits->gone.end());
    std::sort(edits->come.begin(), edits->come.end());
    for (size_t g = 0, c = 0; g < edits->gone.size() || c < edits->come.size();) {
        if (c == edits->come.size() || (g < edits->gone.size() && edits->gone[g] <= edits->come[c])) {
            add(before[edits->gone[g++]]);
        } else {
            add(after[edits->come[c++]]);
        }
    }
    if (changed.empty()) return {};

    std::vector<PixelBox> boxes = Merged(std::move(changed));
    int64_t area = 0;
    for (const PixelBox& box : boxes) area += box.width * box.height;
    // Merged boxes do not overlap, so their areas add up.
    if (2 * area >= field.width * field.height) return Damage::Whole();
    return {false, std::move(boxes)};
}
