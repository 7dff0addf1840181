#include "zarvex/point.h"

#include <cinttypes>

#include "zarvex/enemy.h"
#include "zarvex/field_size.h"
#include "zarvex/player.h"
#include "zarvex/sounds.h"
#include "zarvex/world.h"

namespace {

constexpr int64_t kPointSize = 40;  // pixels

}  // namespace

std::shared_ptr<Point> NewPoint() {
    auto point = std::make_shared<Point>();
    point->Width = kPointSize;
    point->Height = kPointSize;
    point->Punch();
    point->Color = {0, 247, 124, 255};
    point->Shape = "circle";
    return point;
}

// The point scores on every tick, paused or not, before or after a death: unlike the other kinds
// it has no pause or death guard.
void Point::Tick(World& world) {
    ZarvexWorld& zarvex = ZarvexWorldOf(world);
    ::Player& player = *zarvex.Player;
    if (!AabbEntity(player)) return;

    ++player.Points;
    // Appended behind the pass in progress, which does not reach it: its first tick is the next.
    zarvex.Entities.push_back(NewEnemy());
    Punch();
    Print("Score: %" PRId64 "\n", player.Points);
    zarvex.Hear(kSoundScore, player.Points - 1);
}

void Point::Punch() {
    X = RandomBelow(kFieldWidth - Width);
    Y = RandomBelow(kFieldHeight - Height);
}
