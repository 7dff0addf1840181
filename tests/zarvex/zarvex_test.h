#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "zarvex/zarvex.h"

// Captures what the game prints and builds worlds whose first point is placed by script.
class ZarvexTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetConsoleSink([this](std::string_view message) { printed += message; });
    }
    void TearDown() override { SetConsoleSink(nullptr); }

    // A running, living world with its point at (pointX, pointY), out of everyone's way by default.
    static std::shared_ptr<ZarvexWorld> RunningWorld(int64_t pointX = 600, int64_t pointY = 300) {
        const ScriptedRandom draws({pointX, pointY});
        auto world = NewZarvexWorld();
        world->IsPaused = false;
        return world;
    }

    static std::string DeathMessage(int score) {
        return "\n### Died. Final score: " + std::to_string(score) + "\n\nPress RETURN to restart\n";
    }

    std::string printed;
};
