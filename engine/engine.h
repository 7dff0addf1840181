#pragma once

// Everything a game needs from the frame.
#include "engine/base_entity.h"
#include "engine/color.h"
#include "engine/console.h"
#include "engine/contracts.h"
#include "engine/game.h"
#include "engine/process.h"
#include "engine/random.h"
