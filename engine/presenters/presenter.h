#pragma once

#include <memory>

#include "engine/core/draw.h"

struct SDL_Surface;
struct SDL_Window;

// How a finished frame reaches the screen. The render loop asks for pixels to draw each pass on
// and then has them shown; which way that goes is chosen once, when the presenter is made. A
// frame that would show what the screen already shows is not handed on, so that a game at rest
// costs the display server nothing.
class Presenter {
public:
    virtual ~Presenter() = default;

    // Called by the render loop at the start of each pass. Gives the surface to draw this pass
    // on, covering the whole window, or nullptr when the screen has taken every frame it was
    // given and none is free yet: the pass then draws and presents nothing. Render thread.
    virtual SDL_Surface* BeginFrame() = 0;
    // Called by the render loop once the pass has drawn `drawn` on BeginFrame's surface: hands
    // the frame to the screen unless the screen shows it already, and says whether it did.
    // Render thread.
    virtual bool Present(const DrawnFrame& drawn) = 0;
    // Called by the render loop for a window event after which the window needs its picture
    // anew (exposed, resized, shown, focus gained or lost): the next frame is handed on whatever
    // it shows. Render thread.
    virtual void ShowNextFrameAnew() = 0;
};

// The presenter for the window: on SDL's Wayland driver the game's own shared-memory buffers
// where they can be had, otherwise SDL's window surface. Call on the render thread, and destroy
// it there before the window.
std::unique_ptr<Presenter> NewPresenter(SDL_Window* window);
