#pragma once

// The game's rules: the world, the cast, the entity kinds, the controls and the sounds.
#include "zarvex/best_score.h"
#include "zarvex/chaser.h"
#include "zarvex/controls.h"
#include "zarvex/enemy.h"
#include "zarvex/labels.h"
#include "zarvex/player.h"
#include "zarvex/point.h"
#include "zarvex/sounds.h"
#include "zarvex/world.h"
