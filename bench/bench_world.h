#pragma once

#include <cstdint>
#include <memory>

#include "zarvex/zarvex.h"

// A running, living game world with `enemies` extra enemies and its words in play (the score and
// the best), placed so that nothing can touch
// the standing player at (0, 0): horizontal enemies keep rows from y 100 down, vertical ones
// columns from x 100 right. The chaser still homes in, so callers put it back after each tick.
inline std::shared_ptr<ZarvexWorld> WorldWithEnemies(int64_t enemies) {
    const ScriptedRandom pointPlace({600, 300});
    auto world = NewZarvexWorld();
    world->IsPaused = false;
    world->IsStarted = true;
    world->Player->VelX = 0;
    for (int64_t i = 0; i < enemies; ++i) {
        auto enemy = std::make_shared<Enemy>();
        enemy->X = 100 + (i * 37) % 1160;
        enemy->Y = 100 + (i * 53) % 600;
        enemy->Width = 20;
        enemy->Height = 20;
        (i % 2 == 0 ? enemy->VelX : enemy->VelY) = (i % 4 < 2) ? 3 : -3;
        enemy->Color = {255, 0, 0, 255};
        enemy->Shape = "rectangle";
        world->Entities.push_back(enemy);
    }
    return world;
}
