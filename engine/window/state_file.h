#pragma once

#include <optional>
#include <string>

#include "engine/window/window_choice.h"

// Where `program` keeps its window state: $XDG_STATE_HOME/PROGRAM/window, or
// ~/.local/state/PROGRAM/window; empty where there is neither a state home nor a home.
std::string WindowStatePath(const std::string& program);

// The choice saved at `path`, or nothing when the file is missing, unreadable, truncated,
// too large or says anything that is not a choice.
std::optional<WindowChoice> LoadWindowChoice(const std::string& path);

// Saves `choice` at `path` whole or not at all: a temporary file beside it, then a rename. The
// folder is made where it is missing. A failure (a read-only home, a full disc) changes nothing
// and says nothing: the next start just has the defaults.
void SaveWindowChoice(const std::string& path, const WindowChoice& choice);
