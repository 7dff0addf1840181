#include "engine/drawing/field_mapping.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "engine/drawing/draw.h"

namespace {

struct WindowCase {
    const char* name;
    int64_t windowWidth, windowHeight;
    FieldMapping expected;  // worked out by hand
};

TEST(FieldMappingTest, TheFieldIsTheLargestRectangleOfItsShapeThatFitsCentred) {
    const WindowCase cases[] = {
        {"its own size", 1280, 720, {1280, 720, 0, 0, 1280, 720}},
        {"16:9 at 1.5", 1920, 1080, {1280, 720, 0, 0, 1920, 1080}},
        {"16:9 at 3", 3840, 2160, {1280, 720, 0, 0, 3840, 2160}},
        {"16:10, bars above and below", 1280, 800, {1280, 720, 0, 40, 1280, 720}},
        {"almost 16:9, limited by its height", 1366, 768, {1280, 720, 0, 0, 1365, 768}},
        {"the 7-inch touch display", 800, 480, {1280, 720, 0, 15, 800, 450}},
        {"4:3", 1024, 768, {1280, 720, 0, 96, 1024, 576}},
        {"wider than 16:9", 2560, 720, {1280, 720, 640, 0, 1280, 720}},
        {"tall", 720, 1280, {1280, 720, 0, 437, 720, 405}},
        {"tiny", 16, 9, {1280, 720, 0, 0, 16, 9}},
        {"too small for a pixel of it", 1, 1, {1280, 720, 0, 0, 0, 0}},
        {"no window yet", 0, 0, {1280, 720, 0, 0, 0, 0}},
    };
    for (const WindowCase& window : cases) {
        SCOPED_TRACE(window.name);
        const FieldMapping mapping = MapField(1280, 720, window.windowWidth, window.windowHeight);
        EXPECT_EQ(std::tie(mapping.left, mapping.top, mapping.width, mapping.height),
                  std::tie(window.expected.left, window.expected.top, window.expected.width, window.expected.height));
    }
}

TEST(FieldMappingTest, ACoordinateMapsToThePixelItFallsIn) {
    const FieldMapping atOneAndAHalf = MapField(1280, 720, 1920, 1080);
    const FieldMapping withBars = MapField(1280, 720, 1280, 800);
    const FieldMapping itsOwnSize = MapField(1280, 720, 1280, 720);
    const std::tuple<const FieldMapping*, int64_t, int64_t, int64_t, int64_t> cases[] = {
        // mapping, field x, window x, field y, window y
        {&atOneAndAHalf, 0, 0, 0, 0},
        {&atOneAndAHalf, 1, 1, 1, 1},  // 1.5 falls in pixel 1
        {&atOneAndAHalf, 20, 30, 20, 30},
        {&atOneAndAHalf, 1280, 1920, 720, 1080},
        {&atOneAndAHalf, -1, -2, -3, -5},  // downwards, left of the field too
        {&withBars, 0, 0, 0, 40},
        {&withBars, 1260, 1260, 720, 760},
        // A window of the field's own size keeps every coordinate, however far off.
        {&itsOwnSize, int64_t{1} << 40, int64_t{1} << 40, -(int64_t{1} << 40), -(int64_t{1} << 40)},
    };
    for (const auto& [mapping, fieldX, windowX, fieldY, windowY] : cases) {
        SCOPED_TRACE("x " + std::to_string(fieldX) + ", y " + std::to_string(fieldY));
        EXPECT_EQ(mapping->X(fieldX), windowX);
        EXPECT_EQ(mapping->Y(fieldY), windowY);
    }
    // Far off the field at another scale, a coordinate stays far off without overflowing.
    EXPECT_LT(atOneAndAHalf.X(INT64_MIN), -(int64_t{1} << 31));
    EXPECT_GT(atOneAndAHalf.Y(INT64_MAX), int64_t{1} << 31);
}

// A record drawn on real offscreen surfaces of several sizes, for a 160 by 90 field.
class ScaledDrawTest : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    static constexpr int64_t kFieldWidth = 160;
    static constexpr int64_t kFieldHeight = 90;
    static constexpr Color kRed{255, 0, 0, 255};
    static constexpr Color kGreen{0, 255, 0, 255};

    void SetUp() override {
        const auto [width, height] = GetParam();
        surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        // What an earlier frame left behind must not show through.
        SDL_FillRect(surface, nullptr, 0xFFFFFFFF);
        mapping = MapField(kFieldWidth, kFieldHeight, width, height);
    }
    void TearDown() override { SDL_FreeSurface(surface); }

    uint32_t Pixel(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    uint32_t Mapped(Color color) const { return SDL_MapRGBA(surface->format, color.R, color.G, color.B, color.A); }
    bool InField(int x, int y) const {
        return x >= mapping.left && x < mapping.left + mapping.width && y >= mapping.top &&
               y < mapping.top + mapping.height;
    }
    // The line beside the field, in a bar: a column beside its rows, or a row along its columns.
    bool OnTheFieldsEdge(int x, int y) const {
        const bool besideRows = (x == mapping.left - 1 || x == mapping.left + mapping.width) && y >= mapping.top &&
                                y < mapping.top + mapping.height;
        const bool alongColumns = (y == mapping.top - 1 || y == mapping.top + mapping.height) && x >= mapping.left &&
                                  x < mapping.left + mapping.width;
        return besideRows || alongColumns;
    }

    SDL_Surface* surface = nullptr;
    FieldMapping mapping;
};

TEST_P(ScaledDrawTest, ShapesCoverTheirMappedBoxesInTheCastsColoursOnBlackAndTheBarsShowOnlyTheFieldsEdge) {
    // A rectangle inside, one sticking out of the field's lower right corner, a disc sticking
    // out on the left.
    const DrawnFrame drawn{{DrawnShape::Kind::Rectangle, kRed, 10, 20, 20, 10},
                           {DrawnShape::Kind::Rectangle, kRed, 150, 80, 40, 40},
                           {DrawnShape::Kind::Disc, kGreen, -10, 30, 20, 20}};
    DrawFrame(surface, drawn, mapping);

    const uint32_t red = Mapped(kRed);
    int64_t redInside = 0;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            const uint32_t pixel = Pixel(x, y);
            if (!InField(x, y)) {
                ASSERT_EQ(pixel, OnTheFieldsEdge(x, y) ? Mapped(kFieldEdgeColor) : 0u) << "in a bar at " << x << "," << y;
                continue;
            }
            ASSERT_TRUE(pixel == 0 || pixel == red || pixel == Mapped(kGreen)) << "blended at " << x << "," << y;
            const bool inFirst = x >= mapping.X(10) && x < mapping.X(30) && y >= mapping.Y(20) && y < mapping.Y(30);
            if (inFirst) {
                ASSERT_EQ(pixel, red) << "a hole in the rectangle at " << x << "," << y;
                ++redInside;
            }
        }
    }
    // The rectangle covers its box at the window's scale, 20 by 10 field pixels, give or take
    // the one pixel that each edge rounds to.
    const double scale = double(mapping.width) / double(kFieldWidth);
    const int64_t width = mapping.X(30) - mapping.X(10);
    const int64_t height = mapping.Y(30) - mapping.Y(20);
    EXPECT_LT(std::abs(double(width) - 20 * scale), 1.0);
    EXPECT_LT(std::abs(double(height) - 10 * scale), 1.0);
    EXPECT_EQ(redInside, width * height);
}

TEST_P(ScaledDrawTest, ADiscIsTheDiscOfItsMappedBox) {
    const DrawnFrame drawn{{DrawnShape::Kind::Disc, kGreen, 70, 30, 20, 20}};
    DrawFrame(surface, drawn, mapping);
    // The same disc drawn at scale 1, in a box of the mapped size at the mapped place.
    SDL_Surface* expected = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(expected, nullptr) << SDL_GetError();
    const FieldMapping oneToOne = MapField(surface->w, surface->h, surface->w, surface->h);
    const int64_t left = mapping.X(70);
    const int64_t top = mapping.Y(30);
    DrawFrame(expected, {{DrawnShape::Kind::Disc, kGreen, left, top, mapping.X(90) - left, mapping.Y(50) - top}},
              oneToOne);
    int64_t green = 0;
    for (int y = 0; y < surface->h; ++y) {
        const auto* drawnRow = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        const auto* expectedRow = static_cast<const uint8_t*>(expected->pixels) + y * expected->pitch;
        for (int x = 0; x < surface->w; ++x) {
            const uint32_t pixel = reinterpret_cast<const uint32_t*>(drawnRow)[x];
            if (!InField(x, y)) continue;
            ASSERT_EQ(pixel, reinterpret_cast<const uint32_t*>(expectedRow)[x]) << "at " << x << "," << y;
            if (pixel != 0) ++green;
        }
    }
    SDL_FreeSurface(expected);
    // About pi r squared of the window's pixels.
    const double radius = double(mapping.X(90) - left) / 2;
    EXPECT_NEAR(double(green), 3.14159 * radius * radius, 0.15 * 3.14159 * radius * radius);
}

std::string SizeName(const ::testing::TestParamInfo<std::tuple<int, int>>& size) {
    return std::to_string(std::get<0>(size.param)) + "x" + std::to_string(std::get<1>(size.param));
}

INSTANTIATE_TEST_SUITE_P(Windows, ScaledDrawTest,
                         ::testing::Values(std::make_tuple(160, 90), std::make_tuple(240, 135),
                                           std::make_tuple(480, 270), std::make_tuple(160, 100),
                                           std::make_tuple(120, 90), std::make_tuple(90, 160),
                                           std::make_tuple(317, 181)),
                         SizeName);

}  // namespace
