#include "zarvex/world.h"

#include <cassert>
#include <cinttypes>

#include "zarvex/chaser.h"
#include "zarvex/key_codes.h"
#include "zarvex/player.h"
#include "zarvex/point.h"

EntityList& ZarvexWorld::GetEntities() { return Entities; }

bool ZarvexWorld::IsKeyDown(int64_t code) const { return KeysDown.contains(code); }

void ZarvexWorld::KeyPressed(int64_t code) {
    if (code == kKeyReturn) {
        // One press both unpauses and restarts a dead, paused run.
        IsPaused = false;
        if (IsDied) {
            Restart();
            IsDied = false;
        }
    } else if (code == kKeyEscape) {
        IsPaused = !IsPaused;
    }
}

void ZarvexWorld::MarkKeyDown(int64_t code) { KeysDown.insert(code); }

void ZarvexWorld::MarkKeyUp(int64_t code) { KeysDown.erase(code); }

void ZarvexWorld::Tick(Game& /*game*/) {}

void ZarvexWorld::FocusLost() {
    if (!IsDied) IsPaused = true;
}

void ZarvexWorld::Died() {
    IsDied = true;
    Print("\n### Died. Final score: %" PRId64 "\n\nPress RETURN to restart\n", Player->Points);
}

void ZarvexWorld::Restart() {
    Player = NewPlayer();
    Chaser = NewChaser();
    Point = NewPoint();
    Entities = EntityList{Player, Chaser, Point};
}

std::shared_ptr<ZarvexWorld> NewZarvexWorld() {
    auto world = std::make_shared<ZarvexWorld>();
    world->Restart();
    world->IsPaused = true;
    return world;
}

ZarvexWorld& ZarvexWorldOf(World& world) {
    assert(dynamic_cast<ZarvexWorld*>(&world) != nullptr);
    return static_cast<ZarvexWorld&>(world);
}
