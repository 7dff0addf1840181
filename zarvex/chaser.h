#pragma once

#include <cstdint>
#include <memory>

#include "engine/engine.h"

// The orange square that homes in on the player along both axes and ends the run on contact.
class Chaser : public BaseEntity {
public:
    void Tick(World& world) override;

    int64_t Speed = 0;  // pixels per tick on each axis
};

// A chaser in the bottom-right corner.
std::shared_ptr<Chaser> NewChaser();
