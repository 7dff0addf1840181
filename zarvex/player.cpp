#include "zarvex/player.h"

#include "zarvex/playfield.h"
#include "zarvex/world.h"

std::shared_ptr<Player> NewPlayer() {
    auto player = std::make_shared<Player>();
    player->Width = 20;
    player->Height = 20;
    player->VelX = 6;
    player->Color = {0, 136, 255, 255};
    player->Shape = "rectangle";
    player->Speed = 6;
    return player;
}

void Player::Tick(World& world) {
    const ZarvexWorld& zarvex = ZarvexWorldOf(world);
    if (zarvex.IsPaused || zarvex.IsDied) return;

    // The bounds are the window less the player's 20 by 20, whatever its size.
    X = ClampCoordinate(X + VelX, kFieldWidth - 20);
    Y = ClampCoordinate(Y + VelY, kFieldHeight - 20);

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
