#pragma once

// Everything a game needs from the frame.
#include "engine/core/base_entity.h"
#include "engine/core/color.h"
#include "engine/core/contracts.h"
#include "engine/frame/game.h"
#include "engine/frame/work_requests.h"
#include "engine/input/controller_binding.h"
#include "engine/input/key_binding.h"
#include "engine/platform/console.h"
#include "engine/platform/process.h"
#include "engine/platform/random.h"
#include "engine/sound/sound_cues.h"
#include "engine/sound/sound_effect.h"
#include "engine/window/options.h"
#include "engine/window/state_file.h"
