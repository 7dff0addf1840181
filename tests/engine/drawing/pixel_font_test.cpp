/*
 * Records labels as rectangles and checks their geometry without opening a window. A helper turns
 * the rectangles back into the set of lit dots, so the tests can judge a glyph's shape whatever
 * rectangles it was split into. The rest covers characters the font lacks, label measurements, and
 * coordinates or sizes near the 64-bit limit.
 */
#include "engine/drawing/pixel_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <utility>

namespace {

// The dots a recording lights, in dot units from the label's corner.
std::set<std::pair<int64_t, int64_t>> DotsOf(const DrawnFrame& drawn, const Label& label) {
    // A set keeps a dot once even if two rectangles cover it, which is what lets a caller detect
    // overlaps.
    std::set<std::pair<int64_t, int64_t>> dots;
    for (const DrawnShape& shape : drawn) {
        // Stepping by the label's size visits one pixel per dot. The size must be above zero, or
        // the loops would never advance.
        for (int64_t y = shape.y; y < shape.y + shape.height; y += label.size) {
            for (int64_t x = shape.x; x < shape.x + shape.width; x += label.size) {
                dots.insert({(x - label.x) / label.size, (y - label.y) / label.size});
            }
        }
    }
    return dots;
}

TEST(PixelFontTest, EachCharacterLightsDotsInsideItsCellAndNoTwoRectanglesOverlap) {
    for (char32_t character = ' '; character <= '~'; ++character) {
        SCOPED_TRACE(int(character));
        const Label label{std::string(1, char(character)), 100, 50, 3, {90, 90, 90, 255}};
        DrawnFrame drawn;
        RecordLabel(label, drawn);
        int64_t area = 0;
        for (const DrawnShape& shape : drawn) {
            EXPECT_GE(shape.x, label.x);
            EXPECT_GE(shape.y, label.y);
            EXPECT_LE(shape.x + shape.width, label.x + kGlyphDotsWide * label.size);
            EXPECT_LE(shape.y + shape.height, label.y + kGlyphDotsHigh * label.size);
            EXPECT_EQ(shape.color, label.color);
            area += shape.width * shape.height;
        }
        // Overlapping rectangles count their shared dots twice in the area but once in the set. At
        // size 3 each lit dot is worth 9 pixels.
        EXPECT_EQ(area, int64_t(DotsOf(drawn, label).size()) * label.size * label.size) << "rectangles overlap";
        EXPECT_EQ(drawn.empty(), character == ' ') << "skipped, or a space drawn";
        EXPECT_LE(drawn.size(), 9u) << "more than a handful of rectangles";
    }
}

TEST(PixelFontTest, LowerCaseIsTheCapitalAndAMissingCharacterIsAPlainBox) {
    const auto record = [](const std::string& text) {
        DrawnFrame drawn;
        RecordLabel({text, 0, 0, 1, {90, 90, 90, 255}}, drawn);
        return drawn;
    };
    EXPECT_EQ(record("zarvex"), record("ZARVEX"));
    EXPECT_TRUE(FontHas('q'));
    EXPECT_FALSE(FontHas(U'é'));
    // The box's outline: all of its edge dots and none inside.
    const Label box{"\xc3\xa9", 0, 0, 1, {90, 90, 90, 255}};
    const auto dots = DotsOf(record(box.text), box);
    // With cells of 5 by 7 dots this is 2 * 5 + 2 * 5 = 20, the corners counted once.
    EXPECT_EQ(dots.size(), size_t(2 * kGlyphDotsWide + 2 * (kGlyphDotsHigh - 2)));
    EXPECT_TRUE(dots.contains({0, 0}) && dots.contains({4, 6}) && !dots.contains({2, 3}));
    // Two characters the font lacks, and a broken sequence, are three boxes a cell apart.
    EXPECT_EQ(CharactersIn("\xc3\xa9\xe2\x82\xac\xff"), 3);
    EXPECT_EQ(record("\xc3\xa9\xe2\x82\xac\xff").size(), 3 * record(box.text).size());
}

TEST(PixelFontTest, WidthIsTheCellsWithOneDotBetweenEachTwo) {
    EXPECT_EQ(LabelWidth("", 4), 0);
    EXPECT_EQ(LabelWidth("A", 4), 20);
    // Two cells of 5 dots and one dot between them make 11 dots, 44 pixels at size 4.
    EXPECT_EQ(LabelWidth("AB", 4), 44);
    EXPECT_EQ(LabelHeight(4), 28);
}

TEST(PixelFontTest, ALabelPastTheFarCoordinatesIsCutOffWithoutWrapping) {
    // At size 2 the characters start 12 pixels apart, so the third would begin at kFar + 24, past
    // the maximum. A wrapped coordinate would be negative and fail the checks.
    constexpr int64_t kFar = std::numeric_limits<int64_t>::max() - 20;
    DrawnFrame drawn;
    RecordLabel({"WWWW", kFar, kFar, 2, {90, 90, 90, 255}}, drawn);
    for (const DrawnShape& shape : drawn) {
        EXPECT_GE(shape.x, kFar);
        EXPECT_GE(shape.y, kFar);
    }
    drawn.clear();
    // Five dots of this size overflow 64 bits, and a width that wrapped negative would fail.
    RecordLabel({"W", 0, 0, std::numeric_limits<int64_t>::max() / 2, {90, 90, 90, 255}}, drawn);
    for (const DrawnShape& shape : drawn) EXPECT_GE(shape.width, 0);
    drawn.clear();
    RecordLabel({"W", 0, 0, 0, {90, 90, 90, 255}}, drawn);
    EXPECT_TRUE(drawn.empty()) << "a label of no size";
}

}  // namespace
