#pragma once

#include <cstdint>
#include <memory>

#include "engine/engine.h"

// The blue square the user steers with W, A, S and D. It never stops on its own.
class Player : public BaseEntity {
public:
    void Tick(World& world) override;

    int64_t Speed = 0;   // pixels per tick of the steering velocity
    int64_t Points = 0;  // the run's score
};

// A player in the top-left corner, moving right once the game runs.
std::shared_ptr<Player> NewPlayer();
