#pragma once

// The game's rules: the world, the cast, the entity kinds and the controls.
#include "zarvex/chaser.h"
#include "zarvex/controls.h"
#include "zarvex/enemy.h"
#include "zarvex/player.h"
#include "zarvex/point.h"
#include "zarvex/world.h"
