#pragma once

#include <memory>

#include "engine/presenters/presenter.h"

// SDL's own window surface, which every driver offers: on X11 the window's pixels, written
// straight to the X server; elsewhere a texture that SDL uploads through OpenGL. Render thread.
std::unique_ptr<Presenter> NewWindowSurfacePresenter(SDL_Window* window, FieldSize field);
