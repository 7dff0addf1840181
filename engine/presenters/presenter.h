#pragma once

#include <cstdint>
#include <memory>

#include "engine/drawing/damage.h"
#include "engine/drawing/drawn_frame.h"
#include "engine/drawing/field_mapping.h"

struct SDL_Surface;
struct SDL_Window;

// What one pass of the render loop draws on: a surface covering the whole window, where the
// field lies on it, and the part of it that must be drawn anew for the frame, since the surface
// already holds an earlier picture. No surface: the pass draws and presents nothing.
struct Canvas {
    SDL_Surface* surface = nullptr;
    FieldMapping field;
    Damage redraw;
};

// How a frame reaches the screen. Each pass of the render loop records what it would draw, asks
// for pixels to draw that on, and has them shown; which way that goes is chosen once, when the
// presenter is made. Only what changed since the picture a surface holds is drawn on it, and
// only what changed since the screen's picture is handed on; a frame that would show what the
// screen already shows is neither drawn nor handed on, so that a game at rest costs neither the
// game nor the display server any drawing.
class Presenter {
public:
    virtual ~Presenter() = default;

    // Called by the render loop at the start of each pass: fetches what this pass may draw on
    // and takes in the frames the screen has let go of. Render thread.
    virtual void BeginFrame() = 0;
    // Called by the render loop once the pass has recorded `drawn`: the canvas to bring up to
    // `drawn`, when the screen needs it; or none when the screen shows it already, has taken
    // every frame it was given and none is free yet, or has not yet asked for the next frame.
    // Render thread.
    virtual Canvas CanvasFor(const DrawnFrame& drawn) = 0;
    // Called by the render loop once the canvas holds `drawn`: hands on to the screen what
    // changed. Render thread.
    virtual void Present(const DrawnFrame& drawn) = 0;
    // Called by the render loop for a window event after which the window needs its picture
    // anew (exposed, resized, shown, focus gained or lost): the next frame is drawn whole and
    // handed on whole, whatever it shows. Render thread.
    virtual void ShowNextFrameAnew() = 0;
    // Whether a frame that changes the screen's picture was held back until the screen was ready
    // for it, and the screen is ready now: the render loop then makes a pass without waiting
    // for the next tick, unless that is due soon. Render thread.
    virtual bool HeldFrameReady() const { return false; }
};

// The field's size, in the world's own coordinates, that every frame maps onto the window.
struct FieldSize {
    int64_t width = 0;
    int64_t height = 0;
};

// The presenter for the window: on SDL's Wayland driver the game's own shared-memory buffers
// where they can be had, otherwise SDL's window surface. Call on the render thread, and destroy
// it there before the window.
std::unique_ptr<Presenter> NewPresenter(SDL_Window* window, FieldSize field);
