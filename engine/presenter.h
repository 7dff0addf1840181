#pragma once

#include <memory>

struct SDL_Surface;
struct SDL_Window;

// How a finished frame reaches the screen. The render loop asks for pixels to draw each pass on
// and then has them shown; which way that goes is chosen once, when the presenter is made.
class Presenter {
public:
    virtual ~Presenter() = default;

    // Called by the render loop at the start of each pass. Gives the surface to draw this pass
    // on, covering the whole window, or nullptr when the screen has taken every frame it was
    // given and none is free yet: the pass then draws and presents nothing. Render thread.
    virtual SDL_Surface* BeginFrame() = 0;
    // Called by the render loop once the pass has drawn on BeginFrame's surface. Render thread.
    virtual void Present() = 0;
};

// The presenter for the window: on SDL's Wayland driver the game's own shared-memory buffers
// where they can be had, otherwise SDL's window surface. Call on the render thread, and destroy
// it there before the window.
std::unique_ptr<Presenter> NewPresenter(SDL_Window* window);
