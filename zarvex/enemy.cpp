#include "zarvex/enemy.h"

#include "zarvex/clamp.h"
#include "zarvex/field_size.h"
#include "zarvex/player.h"
#include "zarvex/world.h"

namespace {

constexpr int64_t kEnemySpeed = 3;  // pixels per tick
constexpr int64_t kEnemySize = 20;  // pixels

// Moves along one axis, stopping on an edge it would cross and turning back there. A target
// exactly on an edge is kept without turning, so such an enemy stays on the edge for two ticks.
void Bounce(int64_t& position, int64_t& velocity, int64_t upper) {
    const int64_t target = position + velocity;
    const int64_t clamped = ClampCoordinate(target, upper);
    if (clamped != target) velocity = -velocity;
    position = clamped;
}

}  // namespace

std::shared_ptr<Enemy> NewEnemy() {
    const bool vertical = RandomBelow(2) == 1;
    const int64_t velocity = RandomBelow(2) == 1 ? kEnemySpeed : -kEnemySpeed;
    auto enemy = std::make_shared<Enemy>();
    // The start range stops one short of the edge the enemy can reach.
    enemy->X = RandomBelow(kFieldWidth - kEnemySize);
    enemy->Y = RandomBelow(kFieldHeight - kEnemySize);
    enemy->Width = kEnemySize;
    enemy->Height = kEnemySize;
    (vertical ? enemy->VelY : enemy->VelX) = velocity;
    enemy->Color = {255, 0, 0, 255};
    enemy->Shape = "rectangle";
    return enemy;
}

void Enemy::Tick(World& world) {
    ZarvexWorld& zarvex = ZarvexWorldOf(world);
    if (zarvex.IsPaused || zarvex.IsDied) return;

    if (VelX != 0) Bounce(X, VelX, kFieldWidth - Width);
    if (VelY != 0) Bounce(Y, VelY, kFieldHeight - Height);
    if (AabbEntity(*zarvex.Player)) zarvex.Died();
}
