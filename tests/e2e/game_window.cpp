#include "tests/e2e/game_window.h"

#include <vector>

#include "engine/drawing/disc.h"

namespace {

void ExpectSquare(const Image& image, Rgb color, int left, int top, const char* name) {
    SCOPED_TRACE(name);
    const Bounds square = BoundsOf(image, color);
    EXPECT_EQ(square.left, left);
    EXPECT_EQ(square.top, top);
    EXPECT_EQ(square.right, left + 19);
    EXPECT_EQ(square.bottom, top + 19);
    EXPECT_EQ(square.count, 400);
}

}  // namespace

bool ShowsTheCast(const Image& image) {
    return BoundsOf(image, kBlue).count == 400 && BoundsOf(image, kOrange).count == 400 &&
           !BoundsOf(image, kGreen).Empty();
}

void ExpectTheCastOnBlack(const Image& image, int left, int top) {
    ExpectSquare(image, kBlue, left, top, "player");
    ExpectSquare(image, kOrange, left + 1260, top + 700, "chaser");

    // The disc's widest row spans its whole box, and its top row is empty.
    const Bounds disc = BoundsOf(image, kGreen);
    const int discX = disc.left;
    const int discY = disc.top - 1;
    EXPECT_GE(discX - left, 0);
    EXPECT_LE(discX - left, 1239);
    EXPECT_GE(discY - top, 0);
    EXPECT_LE(discY - top, 679);
    std::vector<bool> expected(40 * 40, false);
    int expectedCount = 0;
    ForEachDiscSpan(discX, discY, 40, 40, [&](int64_t spanLeft, int64_t row, int64_t width) {
        for (int64_t column = spanLeft; column < spanLeft + width; ++column) {
            expected[size_t((row - discY) * 40 + (column - discX))] = true;
            ++expectedCount;
        }
    });
    EXPECT_EQ(disc.count, expectedCount);
    int wrong = 0;
    for (int row = 0; row < 40; ++row) {
        for (int column = 0; column < 40; ++column) {
            if ((image.At(discX + column, discY + row) == kGreen) != expected[size_t(row * 40 + column)]) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels of the disc's box that differ from the disc's spans";

    int black = 0;
    for (int y = top; y < top + 720; ++y) {
        for (int x = left; x < left + 1280; ++x) black += image.At(x, y) == kBlack;
    }
    EXPECT_EQ(black + 400 + 400 + disc.count, 1280 * 720) << "pixels other than the cast are not black";
}
