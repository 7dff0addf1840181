/*
 * Pins down the overlap rule between two entity boxes and the defaults of a new BaseEntity. A
 * table of box pairs is turned into entities, and each pair is asked from both sides because the
 * rule is not symmetric where edges touch. A subclass that logs its getters then shows how the
 * other entity's box is read. The last test expects a new entity to stay put through a tick and a
 * key press.
 */
#include "engine/core/base_entity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/core/recording_world.h"

namespace {

struct Box {
    int64_t x, y, width, height;
};

BaseEntity EntityAt(const Box& box) {
    BaseEntity entity;
    entity.X = box.x;
    entity.Y = box.y;
    entity.Width = box.width;
    entity.Height = box.height;
    return entity;
}

struct OverlapCase {
    const char* name;
    Box asker;
    Box other;
    bool askerSeesOverlap;
    bool otherSeesOverlap;  // the same two boxes with the roles swapped
};

// The expected values fit other.x <= asker.x + asker.width together with other.x + other.width >
// asker.x, and the same for y. With an asker at x 0 and another box at x 20, both 20 wide, 20 <=
// 20 and 40 > 0 hold. Swapped, 0 <= 40 holds but 20 > 20 does not.
TEST(AabbTest, AskerRightAndBottomEdgesTouchLeftAndTopDoNot) {
    const OverlapCase cases[] = {
        {"other touches right edge", {0, 0, 20, 20}, {20, 0, 20, 20}, true, false},
        {"other touches left edge", {0, 0, 20, 20}, {-20, 0, 20, 20}, false, true},
        {"other touches bottom edge", {0, 0, 20, 20}, {0, 20, 20, 20}, true, false},
        {"other touches top edge", {0, 0, 20, 20}, {0, -20, 20, 20}, false, true},
        {"corner on right-bottom corner", {0, 0, 20, 20}, {20, 20, 20, 20}, true, false},
        {"one pixel inside the right edge", {0, 0, 20, 20}, {19, 0, 20, 20}, true, true},
        {"one pixel beyond the right edge", {0, 0, 20, 20}, {21, 0, 20, 20}, false, false},
        {"equal boxes", {7, 9, 20, 20}, {7, 9, 20, 20}, true, true},
        {"empty box inside", {0, 0, 20, 20}, {5, 5, 0, 0}, true, true},
        {"empty box on the left edge", {0, 0, 20, 20}, {0, 5, 0, 0}, false, true},
        {"40x40 asker, box on its right edge", {100, 100, 40, 40}, {140, 100, 20, 20}, true, false},
        {"40x40 asker, box on its left edge", {100, 100, 40, 40}, {80, 100, 20, 20}, false, true},
        {"far apart", {0, 0, 20, 20}, {500, 500, 20, 20}, false, false},
        // Coordinates are 64-bit: kept in 32 bits, this box would land on the asker.
        {"2^32 pixels to the right", {0, 0, 20, 20}, {int64_t{1} << 32, 0, 20, 20}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BaseEntity asker = EntityAt(c.asker);
        const BaseEntity other = EntityAt(c.other);
        EXPECT_EQ(asker.AabbEntity(other), c.askerSeesOverlap);
        // The raw form gets the same numbers without an entity and has to agree with AabbEntity.
        EXPECT_EQ(asker.AabbRaw(c.other.x, c.other.y, c.other.width, c.other.height), c.askerSeesOverlap);
        EXPECT_EQ(other.AabbEntity(asker), c.otherSeesOverlap);
    }
}

// Logs every getter the overlap test asks for.
class InspectedEntity : public BaseEntity {
public:
    int64_t GetX() const override { return Log("GetX", X); }
    int64_t GetY() const override { return Log("GetY", Y); }
    int64_t GetWidth() const override { return Log("GetWidth", Width); }
    int64_t GetHeight() const override { return Log("GetHeight", Height); }

    // Mutable because the getters that append to it are const.
    mutable std::vector<std::string> calls;

private:
    int64_t Log(const char* getter, int64_t value) const {
        calls.emplace_back(getter);
        return value;
    }
};

TEST(AabbTest, AabbEntityAsksEachOfTheFourGettersOnceInOrder) {
    const std::vector<std::string> expected = {"GetX", "GetY", "GetWidth", "GetHeight"};
    // At x 500 the other box starts beyond the asker's right edge at 20, so a test that fetched
    // values only as needed would stop after GetX. The full list is expected all the same.
    for (const int64_t otherX : {5, 500}) {  // overlapping, and failing at the first comparison
        SCOPED_TRACE(otherX);
        const BaseEntity asker = EntityAt({0, 0, 20, 20});
        InspectedEntity other;
        other.X = otherX;
        other.Width = 20;
        other.Height = 20;
        asker.AabbEntity(other);
        EXPECT_EQ(other.calls, expected);
    }
}

TEST(BaseEntityTest, FreshEntityIsEmptyAndInert) {
    BaseEntity entity;
    EXPECT_EQ(entity.GetX(), 0);
    EXPECT_EQ(entity.GetY(), 0);
    EXPECT_EQ(entity.GetWidth(), 0);
    EXPECT_EQ(entity.GetHeight(), 0);
    EXPECT_EQ(entity.GetVelX(), 0);
    EXPECT_EQ(entity.GetVelY(), 0);
    EXPECT_TRUE(entity.GetColor().IsUnset());
    EXPECT_EQ(entity.GetShape(), "");
    EXPECT_EQ(entity.GetEntityName(), "");
    EXPECT_EQ(entity.GetEntityType(), "");

    RecordingWorld world;
    entity.Tick(world);
    entity.KeyPressed(13);
    // Reading these again catches a base Tick or KeyPressed that changes either one.
    EXPECT_EQ(entity.GetX(), 0);
    EXPECT_EQ(entity.GetVelX(), 0);
}

}  // namespace
