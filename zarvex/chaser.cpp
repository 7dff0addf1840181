#include "zarvex/chaser.h"

#include <cmath>

#include "zarvex/field_size.h"
#include "zarvex/player.h"
#include "zarvex/world.h"

namespace {

constexpr int64_t kChaserSize = 20;  // pixels
constexpr int64_t kChaserSpeed = 2;  // pixels per tick on each axis

// The velocity along one axis: `speed` towards the target while it is farther away than
// `speed`, otherwise none, so the chaser never passes the player's coordinate.
int64_t StepToward(int64_t from, int64_t target, int64_t speed) {
    const auto distance = static_cast<int64_t>(std::fabs(static_cast<double>(target) - static_cast<double>(from)));
    if (speed >= distance) return 0;
    return from > target ? -speed : speed;
}

}  // namespace

std::shared_ptr<Chaser> NewChaser() {
    auto chaser = std::make_shared<Chaser>();
    // In the bottom-right corner, its right and bottom edges on the window's.
    chaser->X = kFieldWidth - kChaserSize;
    chaser->Y = kFieldHeight - kChaserSize;
    chaser->Width = kChaserSize;
    chaser->Height = kChaserSize;
    chaser->Color = {255, 145, 0, 255};
    chaser->Shape = "rectangle";
    chaser->Speed = kChaserSpeed;
    return chaser;
}

void Chaser::Tick(World& world) {
    ZarvexWorld& zarvex = ZarvexWorldOf(world);
    if (zarvex.IsPaused || zarvex.IsDied) return;

    const ::Player& player = *zarvex.Player;
    VelX = StepToward(X, player.X, Speed);
    VelY = StepToward(Y, player.Y, Speed);
    X += VelX;
    Y += VelY;
    if (AabbEntity(player)) zarvex.Died();
}
