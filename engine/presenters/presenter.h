#pragma once

#include <memory>

#include "engine/drawing/drawn_frame.h"

struct SDL_Surface;
struct SDL_Window;

// How a frame reaches the screen. Each pass of the render loop records what it would draw, asks
// for pixels to draw that on, and has them shown; which way that goes is chosen once, when the
// presenter is made. A frame that would show what the screen already shows is neither drawn nor
// handed on, so that a game at rest costs neither the game nor the display server any drawing.
class Presenter {
public:
    virtual ~Presenter() = default;

    // Called by the render loop at the start of each pass: fetches what this pass may draw on
    // and takes in the frames the screen has let go of. Render thread.
    virtual void BeginFrame() = 0;
    // Called by the render loop once the pass has recorded `drawn`: the surface to draw it on,
    // covering the whole window, when the screen needs it; or nullptr when the screen shows it
    // already, or has taken every frame it was given and none is free yet. The pass then draws
    // and presents nothing. Render thread.
    virtual SDL_Surface* SurfaceFor(const DrawnFrame& drawn) = 0;
    // Called by the render loop once `drawn` is drawn, whole, on SurfaceFor's surface: hands it to
    // the screen. Render thread.
    virtual void Present(const DrawnFrame& drawn) = 0;
    // Called by the render loop for a window event after which the window needs its picture
    // anew (exposed, resized, shown, focus gained or lost): the next frame is drawn and handed
    // on whatever it shows. Render thread.
    virtual void ShowNextFrameAnew() = 0;
};

// The presenter for the window: on SDL's Wayland driver the game's own shared-memory buffers
// where they can be had, otherwise SDL's window surface. Call on the render thread, and destroy
// it there before the window.
std::unique_ptr<Presenter> NewPresenter(SDL_Window* window);
