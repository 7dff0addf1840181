#pragma once

#include <memory>
#include <string>

#include "engine/presenters/presenter.h"

// The game's own shared-memory frames, presented on the wl_surface of the window that SDL's
// Wayland driver made; that driver has no window framebuffer and would otherwise upload every
// frame through OpenGL. Gives nothing, with the reason in `whyNot`, where they cannot be used.
// Render thread.
std::unique_ptr<Presenter> NewWaylandPresenter(SDL_Window* window, FieldSize field, std::string& whyNot);
