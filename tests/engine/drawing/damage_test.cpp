/*
 * Checks that redrawing only the changed boxes of a window leaves the same pixels as drawing the
 * whole frame. The first tests compare the result of ChangesBetween with boxes worked out by hand.
 * The later ones keep pictures, each a surface paired with a record of the frame it holds, bring
 * them up to date through ExpectUpToDate and compare them with a full redraw. Since a picture may
 * miss frames, its changes are taken against its own record, which has to be updated after every
 * drawing.
 */
#include "engine/drawing/damage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/drawing/draw.h"
#include "engine/presenters/shown_frame.h"

namespace {

constexpr Color kBlue{0, 136, 255, 255};
constexpr Color kRed{255, 0, 0, 255};
constexpr Color kOrange{255, 145, 0, 255};
constexpr Color kGreen{0, 247, 124, 255};

DrawnShape Square(int64_t x, int64_t y, Color color = kRed) {
    return {DrawnShape::Kind::Rectangle, color, x, y, 20, 20};
}
// Only the width follows `side`; the height stays 40, so Disc(300, 300, 41) is 41 by 40.
DrawnShape Disc(int64_t x, int64_t y, int64_t side = 40) { return {DrawnShape::Kind::Disc, kGreen, x, y, side, 40}; }

// The frames are in field coordinates, the expected boxes in window pixels. Where `whole` is true
// the box list is expected to be empty; otherwise the order of the boxes counts too, since the
// vectors are compared element by element.
struct BoxesCase {
    const char* name;
    DrawnFrame before;
    DrawnFrame after;
    int64_t windowWidth = 1280;
    int64_t windowHeight = 720;
    bool whole = false;
    std::vector<PixelBox> boxes;  // worked out by hand
};

TEST(DamageTest, TheBoxesAreWhatChangedAtItsOldAndNewPlaceMergedWhereClose) {
    const int64_t far = int64_t{1} << 31;
    const BoxesCase cases[] = {
        {"nothing changed", {Square(100, 100)}, {Square(100, 100)}, 1280, 720, false, {}},
        {"moved by one pixel", {Square(100, 100)}, {Square(101, 100)}, 1280, 720, false, {{100, 100, 21, 20}}},
        {"moved far", {Square(100, 100)}, {Square(600, 300)}, 1280, 720, false,
         {{100, 100, 20, 20}, {600, 300, 20, 20}}},
        {"added", {Square(100, 100)}, {Square(100, 100), Square(600, 300)}, 1280, 720, false, {{600, 300, 20, 20}}},
        {"removed", {Square(100, 100), Square(600, 300)}, {Square(100, 100)}, 1280, 720, false, {{600, 300, 20, 20}}},
        {"recoloured", {Square(100, 100)}, {Square(100, 100, kBlue)}, 1280, 720, false, {{100, 100, 20, 20}}},
        {"changed under another that covers it", {Square(100, 100), Square(100, 100, kBlue)},
         {Square(100, 100, kOrange), Square(100, 100, kBlue)}, 1280, 720, false, {{100, 100, 20, 20}}},
        {"two swapping places", {Square(100, 100), Square(600, 300, kBlue)},
         {Square(600, 300), Square(100, 100, kBlue)}, 1280, 720, false, {{100, 100, 20, 20}, {600, 300, 20, 20}}},
        // Words put in beneath the entities, or taken away, change nothing of the shapes after them.
        {"one put in front of the rest", {Square(100, 100), Square(600, 300, kBlue)},
         {Square(900, 500, kOrange), Square(100, 100), Square(600, 300, kBlue)}, 1280, 720, false,
         {{900, 500, 20, 20}}},
        {"one taken from the front", {Square(900, 500, kOrange), Square(100, 100), Square(600, 300, kBlue)},
         {Square(100, 100), Square(600, 300, kBlue)}, 1280, 720, false, {{900, 500, 20, 20}}},
        {"an odd-width disc reaches a column left of its box", {Disc(300, 300, 41)}, {Disc(300, 301, 41)}, 1280, 720,
         false, {{299, 300, 42, 41}}},
        {"a disc at the field's left edge", {Disc(0, 300, 41)}, {Disc(0, 301, 41)}, 1280, 720, false,
         {{0, 300, 41, 41}}},
        {"a disc over the field's right and bottom edges", {Disc(1260, 700)}, {Disc(1261, 700)}, 1280, 720, false,
         {{1260, 700, 20, 20}}},
        {"at 1.5", {Square(100, 100)}, {Square(101, 100)}, 1920, 1080, false, {{150, 150, 31, 30}}},
        {"with bars above and below", {Square(100, 100)}, {Square(101, 100)}, 1280, 800, false,
         {{100, 140, 21, 20}}},
        {"over most of the field", {{DrawnShape::Kind::Rectangle, kRed, 0, 0, 1280, 400}},
         {{DrawnShape::Kind::Rectangle, kRed, 0, 1, 1280, 400}}, 1280, 720, true, {}},
        {"too far out to tell where it lands", {Square(100, 100)}, {Square(far, 100)}, 1280, 720, true, {}},
    };
    for (const BoxesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The mapping scales and shifts the boxes. At 1920 by 1080 the scale is 1.5, so the span
        // from 100 to 121 becomes 150 to 181.5 and the expected width is 31. At 1280 by 800 the
        // scale is 1 and the 80 spare rows leave a bar of 40 above, which moves y from 100 to 140.
        const Damage damage = ChangesBetween(c.before, c.after, MapField(1280, 720, c.windowWidth, c.windowHeight));
        EXPECT_EQ(damage.whole, c.whole);
        EXPECT_EQ(damage.boxes, c.boxes);
    }
}

TEST(DamageTest, ManyChangesBecomeAFewBoxes) {
    DrawnFrame before;
    DrawnFrame after;
    // Each square moves by one pixel and so changes 21 columns, with 4 untouched before the next.
    // The last one starts at 100 + 29 * 25 = 825 and ends at 846 after its move, hence the joined
    // width of 746.
    for (int i = 0; i < 30; ++i) {
        before.push_back(Square(100 + i * 25, 100));
        after.push_back(Square(101 + i * 25, 100));
    }
    before.push_back(Square(100, 600));
    after.push_back(Square(104, 600));
    const Damage damage = ChangesBetween(before, after, MapField(1280, 720, 1280, 720));
    ASSERT_FALSE(damage.whole);
    // A row of squares a few pixels apart, and one square far below it.
    EXPECT_EQ(damage.boxes, (std::vector<PixelBox>{{100, 100, 746, 20}, {100, 600, 24, 20}}));
}

using SurfacePointer = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

SurfacePointer NewSurface(int width, int height) {
    return {SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888), &SDL_FreeSurface};
}

// The rows of pixels where two surfaces of one size differ, at most a few of them.
std::string DifferingRows(const SDL_Surface& drawn, const SDL_Surface& expected) {
    std::string rows;
    int found = 0;
    for (int y = 0; y < drawn.h && found < 5; ++y) {
        // Each surface is stepped by its own pitch, which may exceed the bytes its pixels use. The
        // comparison covers 4 bytes for each pixel of the width, so padding does not count.
        const auto* a = static_cast<const uint8_t*>(drawn.pixels) + y * drawn.pitch;
        const auto* b = static_cast<const uint8_t*>(expected.pixels) + y * expected.pitch;
        if (std::memcmp(a, b, size_t(drawn.w) * 4) != 0) {
            rows += " " + std::to_string(y);
            ++found;
        }
    }
    return rows;
}

// A picture that was once drawn whole and since then only where it changed.
struct Picture {
    SurfacePointer surface;
    ShownFrame holds;
};

// Brings `picture` up to `drawn` by its changes alone, and expects the pixels of a whole drawing.
void ExpectUpToDate(Picture& picture, const DrawnFrame& drawn, const FieldMapping& field, SDL_Surface& whole) {
    // The changes have to be taken before HandedOn records the new frame; the other way round, the
    // frame would be compared with itself and nothing would be drawn.
    DrawChanges(picture.surface.get(), drawn, field, picture.holds.ChangesTo(drawn, field));
    picture.holds.HandedOn(drawn, field);
    DrawFrame(&whole, drawn, field);
    EXPECT_EQ(DifferingRows(*picture.surface, whole), "") << "rows that differ from a whole redraw";
}

// A buffer that the compositor held while other buffers took frames is brought up to date from
// its own old picture, not from the frame shown last.
TEST(DamageTest, APictureThatMissedFramesCatchesUpOnEveryOne) {
    const FieldMapping field = MapField(1280, 720, 1280, 720);
    auto whole = NewSurface(1280, 720);
    Picture first{NewSurface(1280, 720), {}};
    Picture second{NewSurface(1280, 720), {}};
    const DrawnFrame frames[] = {
        {Square(100, 100, kBlue), Square(600, 300)},
        {Square(140, 100, kBlue), Square(600, 300)},
        {Square(140, 100, kBlue), Square(600, 340)},
        {Square(140, 100, kBlue), Square(600, 340), Disc(900, 500)},
    };
    ExpectUpToDate(first, frames[0], field, *whole);
    ExpectUpToDate(second, frames[1], field, *whole);
    ExpectUpToDate(second, frames[2], field, *whole);
    // The first picture still shows frames[0], so both squares must move and the disc must appear.
    // Changes taken from frames[2] would hold only the disc and leave the squares at their old
    // places.
    ExpectUpToDate(first, frames[3], field, *whole);
}

// Drawing by boxes gives the pixels of a whole redraw, frame after frame, over a seeded random
// walk of the cast with enemies added and a restart: three pictures take the frames in a random
// order, as buffers do that the compositor holds for a while.
TEST(DamageTest, DrawingTheChangesGivesTheWholeRedrawsPixelsOverALongRandomWalk) {
    const std::pair<int, int> windows[] = {{1280, 720}, {1920, 1080}, {1366, 768}, {800, 480}};
    for (const auto& [width, height] : windows) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // Seeded anew for each window, so every size gets the same walk. The standard fixes the
        // generator's numbers but not how the distribution maps them, so another standard library
        // may walk differently.
        std::mt19937 random(20261218);
        const auto between = [&](int64_t low, int64_t high) {
            return std::uniform_int_distribution<int64_t>(low, high)(random);
        };
        const FieldMapping field = MapField(1280, 720, width, height);
        auto whole = NewSurface(width, height);
        std::vector<Picture> pictures;
        for (int i = 0; i < 3; ++i) pictures.push_back({NewSurface(width, height), {}});
        // The disc is last and stays last: new squares go in just before it, and the branch that
        // replaces the disc overwrites drawn.back().
        const DrawnFrame start = {Square(0, 0, kBlue), Square(1260, 700, kOrange), Disc(600, 300, 41)};
        DrawnFrame drawn = start;
        // Stops at the first step that fails; the windows after it then take no steps either.
        for (int step = 0; step < 400 && !HasFailure(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const int64_t what = between(0, 19);
            if (what == 0) {
                drawn = start;  // a restart
            } else if (what <= 2) {
                drawn.insert(drawn.end() - 1, Square(between(-30, 1290), between(-30, 730)));
            } else if (what == 3) {
                drawn.back() = Disc(between(0, 1240), between(0, 680), between(39, 41));
            } else {
                DrawnShape& moved = drawn[size_t(between(0, int64_t(drawn.size()) - 1))];
                // Values 4 and 5 make long jumps, 6 to 19 small moves that leave old and new
                // places overlapping or close. Nothing clamps the result, so shapes may drift off
                // the field.
                const int64_t reach = what <= 5 ? 400 : 6;
                moved.x += between(-reach, reach);
                moved.y += between(-reach, reach);
                if (what == 6) moved.color = moved.color == kRed ? kBlue : kRed;
            }
            Picture& taking = pictures[size_t(between(0, 2))];
            ExpectUpToDate(taking, drawn, field, *whole);
        }
    }
}

}  // namespace
