#include "zarvex/player.h"

#include "zarvex/clamp.h"
#include "zarvex/field_size.h"
#include "zarvex/key_codes.h"
#include "zarvex/world.h"

namespace {

// The bounds below are the window less this size; they do not follow the record's Width and Height.
constexpr int64_t kPlayerSize = 20;  // pixels
constexpr int64_t kPlayerSpeed = 6;  // pixels per tick

}  // namespace

std::shared_ptr<Player> NewPlayer() {
    auto player = std::make_shared<Player>();
    player->Width = kPlayerSize;
    player->Height = kPlayerSize;
    player->VelX = kPlayerSpeed;
    player->Color = {0, 136, 255, 255};
    player->Shape = "rectangle";
    player->Speed = kPlayerSpeed;
    return player;
}

void Player::Tick(World& world) {
    const ZarvexWorld& zarvex = ZarvexWorldOf(world);
    if (zarvex.IsPaused || zarvex.IsDied) return;

    X = ClampCoordinate(X + VelX, kFieldWidth - kPlayerSize);
    Y = ClampCoordinate(Y + VelY, kFieldHeight - kPlayerSize);

    // Steering after the move: a key first seen now turns the player from the next tick on.
    // Later rows win, so A beats S, S beats D and D beats W.
    if (world.IsKeyDown(kKeyW)) {
        VelX = 0;
        VelY = -Speed;
    }
    if (world.IsKeyDown(kKeyD)) {
        VelX = Speed;
        VelY = 0;
    }
    if (world.IsKeyDown(kKeyS)) {
        VelX = 0;
        VelY = Speed;
    }
    if (world.IsKeyDown(kKeyA)) {
        VelX = -Speed;
        VelY = 0;
    }
}
