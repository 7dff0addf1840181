#include "zarvex/player.h"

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

void Player::Tick(World& /*world*/) {}
