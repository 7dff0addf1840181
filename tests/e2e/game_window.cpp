#include "tests/e2e/game_window.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "tests/e2e/words_reader.h"

namespace {

// Every pixel of the colour lies in the square's box, and every other pixel of the box is the
// disc's, which is drawn after the squares and may cover part of one.
void ExpectSquare(const Image& image, Rgb color, int left, int top, int side, const char* name) {
    SCOPED_TRACE(name);
    const Bounds shown = BoundsOf(image, color);
    ASSERT_FALSE(shown.Empty());
    EXPECT_GE(shown.left, left);
    EXPECT_GE(shown.top, top);
    EXPECT_LE(shown.right, left + side - 1);
    EXPECT_LE(shown.bottom, top + side - 1);
    int neither = 0;
    for (int y = top; y < top + side; ++y) {
        for (int x = left; x < left + side; ++x) neither += !(image.At(x, y) == color) && !(image.At(x, y) == kGreen);
    }
    EXPECT_EQ(neither, 0) << "pixels of the square's box that are neither its colour nor the disc's";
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

std::string SavedForTheReport(const Image& image, const std::string& which) {
    const testing::TestInfo* running = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = running != nullptr ? std::string(running->test_suite_name()) + "." + running->name() : "picture";
    if (!which.empty()) name += "-" + which;
    std::replace(name.begin(), name.end(), '/', '-');
    const std::string path = testing::TempDir() + "zarvex-" + name + "-" + std::to_string(getpid()) + ".ppm";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return "(not saved: " + std::string(std::strerror(errno)) + ")";
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    std::fwrite(image.pixels.data(), sizeof(Rgb), image.pixels.size(), file);
    std::fclose(file);
    return path;
}

bool ShowsTheCast(const Image& image) {
    return !SquareOf(image, kBlue, 20, kGreen).Empty() && !SquareOf(image, kOrange, 20, kGreen).Empty() &&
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

    // The words are grey, and no entity is. A disc that comes down on the player at the start
    // scores at once, paused as the world is, and adds an enemy to the cast.
    const int squares = BoundsOf(image, kBlue).count + BoundsOf(image, kOrange).count + BoundsOf(image, kRed).count;
    int background = 0;
    // Where the other pixels lie, and the colour of one of them, for a failure's message.
    Bounds other{1 << 30, 1 << 30, -1, -1, 0};
    Rgb otherColor{};
    for (int y = top; y < top + 720 * scale; ++y) {
        for (int x = left; x < left + 1280 * scale; ++x) {
            const Rgb pixel = image.At(x, y);
            const bool isBackground = pixel == kBlack || IsGrey(pixel);
            background += isBackground;
            if (isBackground || pixel == kBlue || pixel == kOrange || pixel == kRed || pixel == kGreen) continue;
            other = {std::min(other.left, x), std::min(other.top, y), std::max(other.right, x), std::max(other.bottom, y),
                     other.count + 1};
            otherColor = pixel;
        }
    }
    EXPECT_EQ(background + squares + disc.count, 1280 * 720 * scale * scale)
        << "pixels other than the cast are neither black nor words: " << other.count << " from (" << other.left
        << ", " << other.top << ") to (" << other.right << ", " << other.bottom << "), one of them ("
        << int(otherColor.r) << ", " << int(otherColor.g) << ", " << int(otherColor.b) << ")";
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

namespace {

struct FrameFaults {
    int foreign = 0;  // pixels of no colour of the cast
    int stray = 0;    // pixels of a square outside any whole square
};

bool IsColor(const Rgb& pixel, const Rgb& color) {
    return pixel.r == color.r && pixel.g == color.g && pixel.b == color.b;
}

// The counting behind ExpectAWholeFrame, over raw memory: the test itself runs under
// ThreadSanitizer in that build, whose instrumentation of every access would make a check of a
// million pixels take seconds. Nothing here is shared with another thread.
__attribute__((no_sanitize("thread"))) FrameFaults CountFrameFaults(const Image& image, int left, int top, int width,
                                                                     int height, int side,
                                                                     std::optional<std::pair<int, int>> cursorAt) {
    // A cursor's image reaches this far around the pointer: its hot spot lies a few pixels in.
    constexpr int kCursorReach = 48;
    const int stride = width + 1;
    const Rgb* const pixels = image.pixels.data();
    std::vector<int> litTable(size_t(stride) * size_t(height + 1), 0);
    std::vector<int> coveredTable(size_t(stride) * size_t(height + 1), 0);
    std::vector<int> rowTable(size_t(stride), 0);
    int* const lit = litTable.data();
    int* const covered = coveredTable.data();
    int* const row = rowTable.data();
    FrameFaults faults;
    const auto underTheCursor = [&](int x, int y) {
        if (!cursorAt) return false;
        const int dx = x + left - cursorAt->first;
        const int dy = y + top - cursorAt->second;
        return dx > -kCursorReach && dx < kCursorReach && dy > -kCursorReach && dy < kCursorReach;
    };
    // Pixels not black, as a table of sums from the field's top left corner.
    for (int y = 0; y < height; ++y) {
        const Rgb* const line = pixels + size_t(top + y) * size_t(image.width) + left;
        for (int x = 0; x < width; ++x) {
            const Rgb& pixel = line[x];
            // The words are grey, and no entity is: they count as the background.
            const bool isLit = (pixel.r != 0 || pixel.g != 0 || pixel.b != 0) && !IsGrey(pixel);
            if (isLit && !IsColor(pixel, kBlue) && !IsColor(pixel, kOrange) && !IsColor(pixel, kRed) &&
                !IsColor(pixel, kGreen) && !underTheCursor(x, y)) {
                ++faults.foreign;
            }
            lit[(y + 1) * stride + x + 1] = int(isLit) + lit[(y + 1) * stride + x] + lit[y * stride + x + 1] -
                                            lit[y * stride + x];
        }
    }
    // Every pixel of a square lies in some square's area that is lit all over: a square whole, or
    // whole but for the shapes drawn over it. What an old frame left behind is not.
    for (int y = 0; y + side <= height; ++y) {
        for (int x = 0; x + side <= width; ++x) {
            const int count =
                lit[(y + side) * stride + x + side] - lit[(y + side) * stride + x] - lit[y * stride + x + side] +
                lit[y * stride + x];
            if (count != side * side) continue;
            covered[y * stride + x] += 1;
            covered[y * stride + x + side] -= 1;
            covered[(y + side) * stride + x] -= 1;
            covered[(y + side) * stride + x + side] += 1;
        }
    }
    for (int y = 0; y < height; ++y) {
        const Rgb* const line = pixels + size_t(top + y) * size_t(image.width) + left;
        int across = 0;
        for (int x = 0; x < width; ++x) {
            across += covered[y * stride + x];
            row[x] += across;
            const Rgb& pixel = line[x];
            if ((IsColor(pixel, kBlue) || IsColor(pixel, kOrange) || IsColor(pixel, kRed)) && row[x] == 0 &&
                !underTheCursor(x, y)) {
                ++faults.stray;
            }
        }
    }
    return faults;
}

}  // namespace

void ExpectAWholeFrame(const Image& image, int left, int top, int width, const std::string& where,
                       std::optional<std::pair<int, int>> cursorAt) {
    SCOPED_TRACE(where);
    const int height = width * 720 / 1280;
    const int squareSide = 20 * width / 1280;
    const int discSide = 40 * width / 1280;
    ASSERT_LE(left + width, image.width);
    ASSERT_LE(top + height, image.height);
    const FrameFaults faults = CountFrameFaults(image, left, top, width, height, squareSide, cursorAt);
    EXPECT_EQ(faults.foreign, 0) << "pixels of no colour of the cast";
    EXPECT_EQ(faults.stray, 0) << "pixels of a square outside any whole square";
    const Bounds disc = BoundsOf(image, kGreen);
    EXPECT_FALSE(disc.Empty()) << "no disc";
    EXPECT_LE(disc.right - disc.left + 1, discSide + 2) << "green beyond the disc's box";
    EXPECT_LE(disc.bottom - disc.top + 1, discSide + 1) << "green beyond the disc's box";
}
