#include "engine/drawing/draw.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/base_entity.h"
#include "engine/platform/console.h"
#include "engine/presenters/shown_frame.h"
#include "tests/engine/core/recording_world.h"

namespace {

std::shared_ptr<BaseEntity> MakeEntity(const char* shape, int64_t x, int64_t y, int64_t width, int64_t height,
                                       Color color = {10, 20, 30, 255}) {
    auto entity = std::make_shared<BaseEntity>();
    entity->Shape = shape;
    entity->X = x;
    entity->Y = y;
    entity->Width = width;
    entity->Height = height;
    entity->Color = color;
    return entity;
}

// A real offscreen SDL surface in a format with an alpha channel, so that a colour differing
// from black only in alpha can be told apart.
using Spans = std::map<int, std::pair<int, int>>;

class DrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        SDL_FillRect(surface, nullptr, 0);
        SetConsoleSink([this](std::string_view message) { printed.emplace_back(message); });
    }
    void TearDown() override {
        SetConsoleSink(nullptr);
        SDL_FreeSurface(surface);
    }

    void Draw() {
        RecordWorld(world, {}, drawn);
        DrawFrame(surface, drawn, MapField(surface->w, surface->h, surface->w, surface->h));
    }

    uint32_t Pixel(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        return reinterpret_cast<const uint32_t*>(row)[x];
    }
    uint32_t Mapped(Color color) const { return SDL_MapRGBA(surface->format, color.R, color.G, color.B, color.A); }

    // The run of drawn pixels on one row as (first x, last x), or nothing for an empty row.
    // Fails the test if the row holds more than one run.
    std::optional<std::pair<int, int>> Span(int y) const {
        std::optional<std::pair<int, int>> span;
        for (int x = 0; x < surface->w; ++x) {
            if (Pixel(x, y) == 0) continue;
            if (span && span->second != x - 1) ADD_FAILURE() << "row " << y << " has a gap at x " << x;
            if (!span) span.emplace(x, x);
            span->second = x;
        }
        return span;
    }

    // Checks every row: rows in `expected` hold exactly that span, all others nothing.
    void ExpectSpans(const Spans& expected) const {
        for (int y = 0; y < surface->h; ++y) {
            SCOPED_TRACE("row " + std::to_string(y));
            const auto found = expected.find(y);
            if (found == expected.end()) {
                EXPECT_EQ(Span(y), std::nullopt);
            } else {
                EXPECT_EQ(Span(y), found->second);
            }
        }
    }

    SDL_Surface* surface = nullptr;
    RecordingWorld world;
    DrawnFrame drawn;
    std::vector<std::string> printed;
};

TEST_F(DrawTest, RectangleFillsExactlyItsBox) {
    world.entities = {MakeEntity("rectangle", 3, 4, 5, 2)};
    Draw();
    ExpectSpans({{4, {3, 7}}, {5, {3, 7}}});
}

struct DiscCase {
    const char* name;
    int64_t x, y, width, height;
    Spans spans;  // in surface coordinates
};

TEST_F(DrawTest, DiscIsDrawnAsOnePixelSpansPerRow) {
    // The odd-width discs sit at (10, 10) so that the span one pixel left of the box is visible.
    // clang-format off
    const DiscCase cases[] = {
        {"5x5", 10, 10, 5, 5, {{11, {10, 13}}, {12, {10, 13}}, {13, {10, 13}}, {14, {10, 13}}}},
        {"5x6", 10, 10, 5, 6, {{11, {10, 13}}, {12, {10, 13}}, {13, {9, 14}}, {14, {10, 13}}, {15, {10, 13}}}},
        {"10x20", 0, 0, 10, 20, {{6, {2, 7}}, {7, {1, 8}}, {8, {1, 8}}, {9, {1, 8}}, {10, {0, 9}},
                                 {11, {1, 8}}, {12, {1, 8}}, {13, {1, 8}}, {14, {2, 7}}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_FillRect(surface, nullptr, 0);
        world.entities = {MakeEntity("circle", c.x, c.y, c.width, c.height)};
        Draw();
        ExpectSpans(c.spans);
    }
}

TEST_F(DrawTest, FortyPixelDiscMatchesTheWorkedExample) {
    world.entities = {MakeEntity("circle", 100, 100, 40, 40)};
    Draw();
    EXPECT_EQ(Span(100), std::nullopt);
    EXPECT_EQ(Span(101), std::make_pair(114, 125));
    EXPECT_EQ(Span(110), std::make_pair(103, 136));
    EXPECT_EQ(Span(120), std::make_pair(100, 139));
    EXPECT_EQ(Span(139), std::make_pair(114, 125));
    EXPECT_EQ(Span(140), std::nullopt);
    for (int k = 1; k <= 19; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Span(120 - k), Span(120 + k));
    }
    for (int y = 0; y < 100; ++y) EXPECT_EQ(Span(y), std::nullopt) << "row " << y;
}

TEST_F(DrawTest, ColoursAreMappedAndUnsetBecomesMagenta) {
    const Color almostBlack{0, 0, 0, 1};
    world.entities = {MakeEntity("rectangle", 0, 0, 2, 2, Color{}), MakeEntity("circle", 10, 0, 4, 4, Color{}),
                      MakeEntity("rectangle", 20, 0, 2, 2, almostBlack)};
    Draw();
    EXPECT_EQ(Pixel(0, 0), Mapped({255, 0, 255, 255}));
    EXPECT_EQ(Pixel(12, 2), Mapped({255, 0, 255, 255}));
    EXPECT_EQ(Pixel(20, 0), Mapped(almostBlack));
    EXPECT_NE(Pixel(20, 0), 0u);
}

TEST_F(DrawTest, LaterEntitiesCoverEarlierOnes) {
    const Color first{200, 0, 0, 255};
    const Color second{0, 200, 0, 255};
    world.entities = {MakeEntity("rectangle", 0, 0, 10, 10, first), MakeEntity("rectangle", 5, 5, 10, 10, second)};
    Draw();
    EXPECT_EQ(Pixel(2, 2), Mapped(first));
    EXPECT_EQ(Pixel(7, 7), Mapped(second));
    EXPECT_EQ(Pixel(12, 12), Mapped(second));
}

TEST_F(DrawTest, UnknownShapeIsReportedOnEveryPassAndNotDrawn) {
    auto odd = MakeEntity("", 0, 0, 10, 10);
    odd->EntityType = "Ghost";
    odd->EntityName = "boo";
    auto triangle = MakeEntity("triangle", 0, 0, 10, 10);
    triangle->EntityType = "Shape";
    triangle->EntityName = "t";
    world.entities = {odd, triangle};
    Draw();
    Draw();
    const std::vector<std::string> expected = {
        "Unknown shape '' for entity Ghost.boo\n", "Unknown shape 'triangle' for entity Shape.t\n",
        "Unknown shape '' for entity Ghost.boo\n", "Unknown shape 'triangle' for entity Shape.t\n"};
    EXPECT_EQ(printed, expected);
    for (int y = 0; y < 12; ++y) EXPECT_EQ(Span(y), std::nullopt) << "row " << y;
}

// A presenter hands on a frame only when what it draws differs from the frame shown last: any
// shape's kind, colour or box, or which shapes there are and in what order.
TEST_F(DrawTest, AFrameIsHandedOnExactlyWhenWhatItDrawsChanges) {
    using Change = std::function<void(EntityList&)>;
    const auto base = [](EntityList& entities) { return std::static_pointer_cast<BaseEntity>(entities[1]); };
    const struct {
        const char* name;
        Change change;
        bool handedOn;
    } cases[] = {
        {"nothing", [](EntityList&) {}, false},
        {"only the colour", [&](EntityList& e) { base(e)->Color.G = 200; }, true},
        {"only the alpha", [&](EntityList& e) { base(e)->Color.A = 254; }, true},
        {"only the shape", [&](EntityList& e) { base(e)->Shape = "rectangle"; }, true},
        {"only x", [&](EntityList& e) { base(e)->X += 1; }, true},
        {"only the height", [&](EntityList& e) { base(e)->Height += 1; }, true},
        {"the order", [](EntityList& e) { std::swap(e[0], e[1]); }, true},
        {"one more", [](EntityList& e) { e.push_back(MakeEntity("rectangle", 50, 50, 4, 4)); }, true},
        {"one fewer", [](EntityList& e) { e.pop_back(); }, true},
        {"an entity that draws nothing", [](EntityList& e) { e.push_back(MakeEntity("triangle", 0, 0, 4, 4)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.entities = {MakeEntity("rectangle", 0, 0, 10, 10, {200, 0, 0, 255}), MakeEntity("circle", 20, 0, 10, 10)};
        ShownFrame shown;
        const FieldMapping field = MapField(1280, 720, 1280, 720);
        // What a presenter does with each frame: hands it on unless the screen shows it already.
        const auto handOn = [&] {
            if (shown.ChangesTo(drawn, field).Nothing()) return false;
            shown.HandedOn(drawn, field);
            return true;
        };
        Draw();
        EXPECT_TRUE(handOn()) << "the first frame";
        Draw();
        EXPECT_FALSE(handOn()) << "the same frame again";
        c.change(world.entities);
        Draw();
        EXPECT_EQ(handOn(), c.handedOn);
        shown.Forget();
        EXPECT_TRUE(handOn()) << "after the screen lost its picture";
    }
}

}  // namespace

namespace {

// Rectangles far out, where a place and a size added in 32 bits overflow: drawn whole and by
// boxes, at scale 1 and 3, each lights exactly the pixels its box clipped in 64 bits covers, and
// nothing outside the surface (which AddressSanitizer would report).
TEST(FarDrawTest, ARectangleFarOutLightsOnlyWhatItsBoxCoversInsideTheSurface) {
    constexpr int64_t kNearIntMax = 2147483630;  // 2^31 - 18
    constexpr int64_t kNearIntMin = -2147483640;  // -2^31 + 8
    const struct {
        const char* name;
        int64_t x, y, width, height;
        int scale;
        int litLeft, litTop, litRight, litBottom;  // window pixels lit, right and bottom past the last
    } cases[] = {
        {"below, near 2^31", 100, kNearIntMax, 20, 20, 1, 0, 0, 0, 0},
        {"right, near 2^31", kNearIntMax, 100, 20, 20, 1, 0, 0, 0, 0},
        {"above, near -2^31", 500, kNearIntMin, 20, 20, 1, 0, 0, 0, 0},
        {"left, near -2^31", kNearIntMin, 100, 20, 20, 1, 0, 0, 0, 0},
        {"wider than 2^31 from the left", -10, 10, int64_t{1} << 32, 5, 1, 0, 0, 0, 0},
        {"over the top left corner", -10, -10, 20, 20, 1, 0, 0, 10, 10},
        {"out past 2^31 only at scale 3", 720'000'000, 100, 20, 20, 3, 0, 0, 0, 0},
        {"near 2^63", std::numeric_limits<int64_t>::max() - 30, 100, 20, 20, 1, 0, 0, 0, 0},
        {"a whole field's width", 0, 700, 1280, 20, 1, 0, 700, 1280, 720},
    };
    const Color red{255, 0, 0, 255};
    for (const auto& c : cases) {
        for (const bool byBoxes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byBoxes ? ", by boxes" : ", whole"));
            const int width = 1280 * c.scale;
            const int height = 720 * c.scale;
            SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
            ASSERT_NE(surface, nullptr) << SDL_GetError();
            const FieldMapping field = MapField(1280, 720, width, height);
            const DrawnFrame drawn{{DrawnShape::Kind::Rectangle, red, c.x, c.y, c.width, c.height}};
            DrawFrame(surface, {}, field);
            if (byBoxes) {
                DrawChanges(surface, drawn, field, Damage{false, {{0, 0, width, height}}});
            } else {
                DrawFrame(surface, drawn, field);
            }
            const uint32_t lit = SDL_MapRGBA(surface->format, 255, 0, 0, 255);
            int64_t wrong = 0;
            for (int y = 0; y < height; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                    y * surface->pitch);
                for (int x = 0; x < width; ++x) {
                    const bool inside = x >= c.litLeft * c.scale && x < c.litRight * c.scale &&
                                        y >= c.litTop * c.scale && y < c.litBottom * c.scale;
                    wrong += (row[x] == lit) != inside;
                }
            }
            EXPECT_EQ(wrong, 0) << "pixels lit that the box does not cover, or left dark that it does";
            SDL_FreeSurface(surface);
        }
    }
}

// The pixels of a picture, for comparing two.
std::vector<uint32_t> PixelsOf(const SDL_Surface* surface) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
        pixels.insert(pixels.end(), row, row + surface->w);
    }
    return pixels;
}

// Discs at the edges of 32 and 64 bits, and one far taller than the window, drawn whole and by
// boxes at scales 1 and 3 and letterboxed: the arithmetic is defined throughout (UndefinedBehavior-
// Sanitizer would report it), nothing outside the surface is touched (AddressSanitizer), the two
// ways draw the same picture, and each disc draws what its twin draws: at scale 1 the disc at its
// place's low 32 bits, as SDL's rectangles keep them, and at other scales, where places this far
// out lie off every window, nothing; for the tall one, the disc of its width at its centre. The tall one visits only the rows it is drawn in: 2^31 rows once per box
// would take seconds.
TEST(FarDrawTest, ADiscFarOutOrFarTallerThanTheWindowDrawsWhatItsTwinInTheWindowDraws) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kTall = int64_t{1} << 31;
    const struct {
        const char* name;
        DrawnShape disc;
        std::optional<DrawnShape> twin;  // none: at scale 1 the disc at its place's low 32 bits, else nothing
    } cases[] = {
        {"near 2^63 across, off the left once wrapped", {DrawnShape::Kind::Disc, {}, kMax - 30, 100, 20, 20}, {}},
        {"near 2^63 down", {DrawnShape::Kind::Disc, {}, 100, kMax - 30, 20, 20}, {}},
        {"near -2^63 across", {DrawnShape::Kind::Disc, {}, kMin + (int64_t{1} << 32) - 92, 100, 40, 40}, {}},
        {"near 2^62 across, in the window once wrapped", {DrawnShape::Kind::Disc, {}, (int64_t{1} << 62) + 8, 100, 40, 40}, {}},
        {"near -2^63 up", {DrawnShape::Kind::Disc, {}, 100, kMin + 8, 40, 40}, {}},
        {"2^32 wide", {DrawnShape::Kind::Disc, {}, -(int64_t{1} << 31), 10, int64_t{1} << 32, 40}, {}},
        {"near 2^31 down", {DrawnShape::Kind::Disc, {}, 100, 2147483630, 40, 40}, {}},
        {"2^31 tall, its middle in the window", {DrawnShape::Kind::Disc, {}, 600, 360 - kTall / 2, 40, kTall},
         DrawnShape{DrawnShape::Kind::Disc, {}, 600, 340, 40, 40}},
        {"2^31 tall, its top in the window", {DrawnShape::Kind::Disc, {}, 600, 300, 40, kTall}, {}},
    };
    const Color green{0, 247, 124, 255};
    const struct {
        const char* name;
        int width, height;
    } windows[] = {{"1280 by 720", 1280, 720}, {"scale 3", 3840, 2160}, {"letterboxed", 1000, 900}};
    for (const auto& c : cases) {
        for (const auto& window : windows) {
            SCOPED_TRACE(std::string(c.name) + " in " + window.name);
            const FieldMapping field = MapField(1280, 720, window.width, window.height);
            const std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> owned(
                SDL_CreateRGBSurfaceWithFormat(0, window.width, window.height, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface);
            SDL_Surface* const surface = owned.get();
            ASSERT_NE(surface, nullptr) << SDL_GetError();
            const auto draw = [&](std::optional<DrawnShape> disc, bool byBoxes) {
                DrawnFrame drawn;
                if (disc) {
                    disc->color = green;
                    drawn.push_back(*disc);
                }
                DrawFrame(surface, {}, field);
                if (byBoxes) {
                    // The field in four boxes, as damage comes: the disc is visited in each.
                    const int64_t w = field.width / 2, h = field.height / 2;
                    const int64_t x = field.left, y = field.top;
                    DrawChanges(surface, drawn, field,
                                Damage{false, {{x, y, w, h}, {x + w, y, w, h}, {x, y + h, w, h}, {x + w, y + h, w, h}}});
                } else {
                    DrawFrame(surface, drawn, field);
                }
                return PixelsOf(surface);
            };
            const std::vector<uint32_t> whole = draw(c.disc, false);
            EXPECT_TRUE(draw(c.disc, true) == whole) << "drawn by boxes";
            // Letterboxed, the scale is not whole, and the tall disc's ends round apart from its twin's.
            if (c.twin && window.width * 720 != window.height * 1280) continue;
            std::optional<DrawnShape> twin = c.twin;
            if (!twin && window.width == 1280 && window.height == 720) {
                twin = c.disc;
                twin->x = static_cast<int32_t>(c.disc.x);
                twin->y = static_cast<int32_t>(c.disc.y);
            }
            EXPECT_TRUE(whole == draw(twin, false)) << "not what its twin draws";
        }
    }
}

}  // namespace
