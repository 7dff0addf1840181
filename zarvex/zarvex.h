#pragma once

// The game's rules: the world, the cast and the entity kinds.
#include "zarvex/chaser.h"
#include "zarvex/enemy.h"
#include "zarvex/player.h"
#include "zarvex/point.h"
#include "zarvex/world.h"
