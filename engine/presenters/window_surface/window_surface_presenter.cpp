#include "engine/presenters/window_surface/window_surface_presenter.h"

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/platform/fatal.h"
#include "engine/platform/video_driver.h"
#include "engine/presenters/shown_frame.h"

namespace {

class WindowSurfacePresenter : public Presenter {
public:
    WindowSurfacePresenter(SDL_Window* shown, FieldSize size) : window(shown), fieldSize(size) {}

    void BeginFrame() override {
        SDL_Surface* const fetched = SDL_GetWindowSurface(window);
        if (fetched == nullptr) {
            ExitWithSdlErrorAfterCleanUp(
                "SDL_GetWindowSurface failed on the '" + CurrentVideoDriverName() + "' video driver", window);
        }
        // A surface SDL made anew holds no picture yet.
        if (fetched != surface) onScreen.Forget();
        surface = fetched;
        field = MapField(fieldSize.width, fieldSize.height, surface->w, surface->h);
    }

    // The surface holds what was last drawn on it, and that was handed on whole or in part, so
    // what the screen lacks is what the surface lacks.
    Canvas CanvasFor(const DrawnFrame& drawn) override {
        changed = onScreen.ChangesTo(drawn, field);
        if (changed.Nothing()) return {};
        return {surface, field, changed};
    }

    void Present(const DrawnFrame& drawn) override {
        if (changed.whole) {
            SDL_UpdateWindowSurface(window);
        } else {
            std::vector<SDL_Rect> rects;
            for (const PixelBox& box : changed.boxes) {
                rects.push_back({static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width),
                                 static_cast<int>(box.height)});
            }
            SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
        }
        onScreen.HandedOn(drawn, field);
    }

    void ShowNextFrameAnew() override { onScreen.Forget(); }

private:
    SDL_Window* window;
    FieldSize fieldSize;
    SDL_Surface* surface = nullptr;  // fetched anew by every BeginFrame
    FieldMapping field;              // where the field lies on it
    ShownFrame onScreen;             // what the surface and the screen hold
    Damage changed;                  // what this pass draws and hands on
};

}  // namespace

std::unique_ptr<Presenter> NewWindowSurfacePresenter(SDL_Window* window, FieldSize field) {
    return std::make_unique<WindowSurfacePresenter>(window, field);
}
