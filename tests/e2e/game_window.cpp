#include "tests/e2e/game_window.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

void ExpectSquare(const Image& image, Rgb color, int left, int top, int side, const char* name) {
    SCOPED_TRACE(name);
    const Bounds square = BoundsOf(image, color);
    EXPECT_EQ(square.left, left);
    EXPECT_EQ(square.top, top);
    EXPECT_EQ(square.right, left + side - 1);
    EXPECT_EQ(square.bottom, top + side - 1);
    EXPECT_EQ(square.count, side * side);
}

// Whether the pixel at (column, row) of a disc's box `side` pixels across (an even number) is
// the disc's: its row, measured at the row's top edge from the box's centre, reaches past the
// pixel's column on the circle of half the side. Worked out in whole numbers, apart from the
// drawing code's own arithmetic.
bool InTheDisc(int column, int row, int side) {
    const int64_t radius = side / 2;
    const int64_t fromCenter = row - radius;
    const int64_t room = radius * radius - fromCenter * fromCenter;
    if (room < 0) return false;
    int64_t halfWidth = 0;
    while ((halfWidth + 1) * (halfWidth + 1) <= room) ++halfWidth;
    return column >= radius - halfWidth && column < radius + halfWidth;
}

}  // namespace

bool ShowsTheCast(const Image& image) {
    return BoundsOf(image, kBlue).count == 400 && BoundsOf(image, kOrange).count == 400 &&
           !BoundsOf(image, kGreen).Empty();
}

void ExpectTheCastOnBlack(const Image& image, int left, int top, int scale) {
    ExpectSquare(image, kBlue, left, top, 20 * scale, "player");
    ExpectSquare(image, kOrange, left + 1260 * scale, top + 700 * scale, 20 * scale, "chaser");

    // The disc's widest row spans its whole box, and its top row is empty.
    const int side = 40 * scale;
    const Bounds disc = BoundsOf(image, kGreen);
    const int discX = disc.left;
    const int discY = disc.top - 1;
    EXPECT_GE(discX - left, 0);
    EXPECT_LE(discX - left, (1280 - 40) * scale);
    EXPECT_GE(discY - top, 0);
    EXPECT_LE(discY - top, (720 - 40) * scale);
    int expectedCount = 0;
    int wrong = 0;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const bool lit = InTheDisc(column, row, side);
            expectedCount += lit;
            if ((image.At(discX + column, discY + row) == kGreen) != lit) ++wrong;
        }
    }
    EXPECT_EQ(disc.count, expectedCount);
    EXPECT_EQ(wrong, 0) << "pixels of the disc's box that differ from the disc";

    const int squares = 2 * 400 * scale * scale;
    int black = 0;
    for (int y = top; y < top + 720 * scale; ++y) {
        for (int x = left; x < left + 1280 * scale; ++x) black += image.At(x, y) == kBlack;
    }
    EXPECT_EQ(black + squares + disc.count, 1280 * 720 * scale * scale) << "pixels other than the cast are not black";
}

void ExpectTheFieldAt(const Image& image, int fieldWidth, const std::string& where) {
    SCOPED_TRACE(where);
    const Bounds player = BoundsOf(image, kBlue);
    const Bounds chaser = BoundsOf(image, kOrange);
    const int side = int(std::lround(20.0 * fieldWidth / 1280));
    ASSERT_FALSE(player.Empty()) << "no player";
    ASSERT_FALSE(chaser.Empty()) << "no chaser";
    EXPECT_NEAR(player.right - player.left + 1, side, 1);
    EXPECT_NEAR(player.bottom - player.top + 1, side, 1);
    EXPECT_EQ(player.count, (player.right - player.left + 1) * (player.bottom - player.top + 1)) << "not a box";
    EXPECT_NEAR(chaser.right - chaser.left + 1, side, 1);
    EXPECT_NEAR(chaser.bottom - chaser.top + 1, side, 1);
    EXPECT_EQ(chaser.count, (chaser.right - chaser.left + 1) * (chaser.bottom - chaser.top + 1))
        << "the chaser is not all there";
}

void ExpectTheFieldAtTheStart(const Image& image, int fieldWidth, const std::string& where) {
    ExpectTheFieldAt(image, fieldWidth, where);
    EXPECT_NEAR(BoundsOf(image, kOrange).right + 1 - BoundsOf(image, kBlue).left, fieldWidth, 1) << where;
}

void ExpectAWholeFrame(const Image& image, int left, int top, int width, const std::string& where,
                       std::optional<std::pair<int, int>> cursorAt) {
    SCOPED_TRACE(where);
    // A cursor's image reaches this far around the pointer: its hot spot lies a few pixels in.
    constexpr int kCursorReach = 48;
    const auto underTheCursor = [&](int x, int y) {
        return cursorAt && std::abs(x + left - cursorAt->first) < kCursorReach &&
               std::abs(y + top - cursorAt->second) < kCursorReach;
    };
    const int height = width * 720 / 1280;
    const int squareSide = 20 * width / 1280;
    const int discSide = 40 * width / 1280;
    ASSERT_LE(left + width, image.width);
    ASSERT_LE(top + height, image.height);
    // Pixels not black, as a table of sums from the field's top left corner.
    const auto at = [&](const std::vector<int>& table, int x, int y) { return table[size_t(y) * (width + 1) + x]; };
    std::vector<int> lit(size_t(width + 1) * size_t(height + 1), 0);
    int foreign = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb pixel = image.At(left + x, top + y);
            const bool isLit = !(pixel == kBlack);
            foreign += isLit && !underTheCursor(x, y) &&
                       !(pixel == kBlue || pixel == kOrange || pixel == kRed || pixel == kGreen);
            lit[size_t(y + 1) * (width + 1) + x + 1] =
                isLit + at(lit, x, y + 1) + at(lit, x + 1, y) - at(lit, x, y);
        }
    }
    EXPECT_EQ(foreign, 0) << "pixels of no colour of the cast";
    // Every pixel of a square lies in some square's area that is lit all over: a square whole, or
    // whole but for the shapes drawn over it. What an old frame left behind is not.
    std::vector<int> covered(size_t(width + 1) * size_t(height + 1), 0);
    for (int y = 0; y + squareSide <= height; ++y) {
        for (int x = 0; x + squareSide <= width; ++x) {
            const int count = at(lit, x + squareSide, y + squareSide) - at(lit, x, y + squareSide) -
                              at(lit, x + squareSide, y) + at(lit, x, y);
            if (count != squareSide * squareSide) continue;
            covered[size_t(y) * (width + 1) + x] += 1;
            covered[size_t(y) * (width + 1) + x + squareSide] -= 1;
            covered[size_t(y + squareSide) * (width + 1) + x] -= 1;
            covered[size_t(y + squareSide) * (width + 1) + x + squareSide] += 1;
        }
    }
    int stray = 0;
    std::vector<int> row(size_t(width + 1), 0);
    for (int y = 0; y < height; ++y) {
        int across = 0;
        for (int x = 0; x < width; ++x) {
            across += covered[size_t(y) * (width + 1) + x];
            row[size_t(x)] += across;
            const Rgb pixel = image.At(left + x, top + y);
            stray += (pixel == kBlue || pixel == kOrange || pixel == kRed) && row[size_t(x)] == 0 &&
                     !underTheCursor(x, y);
        }
    }
    EXPECT_EQ(stray, 0) << "pixels of a square outside any whole square";
    const Bounds disc = BoundsOf(image, kGreen);
    EXPECT_FALSE(disc.Empty()) << "no disc";
    EXPECT_LE(disc.right - disc.left + 1, discSide + 2) << "green beyond the disc's box";
    EXPECT_LE(disc.bottom - disc.top + 1, discSide + 1) << "green beyond the disc's box";
}
