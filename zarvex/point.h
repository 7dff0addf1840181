#pragma once

#include <memory>

#include "engine/engine.h"

// The green disc the player collects. Each point scored adds an enemy and moves the disc.
class Point : public BaseEntity {
public:
    void Tick(World& world) override;
    // Moves the point to a random place with its whole box inside the window.
    void Punch();
};

// A point at a random place inside the window. Takes two draws, X first.
std::shared_ptr<Point> NewPoint();
