#pragma once

#include <memory>

#include "engine/engine.h"

// A red square that bounces back and forth along one axis and ends the run on contact.
class Enemy : public BaseEntity {
public:
    void Tick(World& world) override;
};

// An enemy at a random place moving 3 pixels per tick along a random axis, in a random
// direction. Takes four draws: axis, direction, X, Y.
std::shared_ptr<Enemy> NewEnemy();
