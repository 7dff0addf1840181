/*
 * Checks that RandomBelow keeps to its bound, reaches every value and refuses bounds below 1, and
 * that a ScriptedRandom replaces its draws while it lives.
 */
#include "engine/platform/random.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

TEST(RandomTest, DrawsStayBelowTheBoundFromBothThreads) {
    auto drawMany = [] {
        for (int i = 0; i < 20000; ++i) {
            const int64_t value = RandomBelow(7);
            if (value < 0 || value >= 7) ADD_FAILURE() << value;
        }
    };
    std::thread other(drawMany);
    drawMany();
    other.join();
    // A bound of 1 leaves 0 as the only possible draw.
    EXPECT_EQ(RandomBelow(1), 0);
}

TEST(RandomTest, DrawsCoverTheWholeRange) {
    bool seen[5] = {};
    // With even draws, the chance that 1000 of them miss one of five values is below 1 in 10 to
    // the 90th, so this does not fail by luck.
    for (int i = 0; i < 1000; ++i) seen[RandomBelow(5)] = true;
    for (bool value : seen) EXPECT_TRUE(value);
}

TEST(RandomTest, NonPositiveBoundIsRefused) {
    EXPECT_THROW(RandomBelow(0), std::invalid_argument);
    EXPECT_THROW(RandomBelow(-3), std::invalid_argument);
}

TEST(RandomTest, ScriptGivesItsValuesInOrderAndFailsLoudlyWhenMisused) {
    {
        ScriptedRandom script({3, 0, 9});
        EXPECT_EQ(RandomBelow(4), 3);
        EXPECT_EQ(RandomBelow(1), 0);
        EXPECT_THROW(RandomBelow(9), std::logic_error);  // 9 is not below 9
        EXPECT_THROW(RandomBelow(9), std::logic_error);  // ran out
    }
    // Once the script is gone, draws are random again.
    EXPECT_NO_THROW(RandomBelow(10));
}

}  // namespace
