#include "engine/presenters/window_surface/window_surface_presenter.h"

#include <SDL.h>

#include <string>

#include "engine/platform/fatal.h"
#include "engine/platform/video_driver.h"
#include "engine/presenters/shown_frame.h"

namespace {

class WindowSurfacePresenter : public Presenter {
public:
    explicit WindowSurfacePresenter(SDL_Window* shown) : window(shown) {}

    void BeginFrame() override {
        surface = SDL_GetWindowSurface(window);
        if (surface == nullptr) {
            ExitWithSdlErrorAfterCleanUp(
                "SDL_GetWindowSurface failed on the '" + CurrentVideoDriverName() + "' video driver", window);
        }
    }

    SDL_Surface* SurfaceFor(const DrawnFrame& drawn) override { return onScreen.Shows(drawn) ? nullptr : surface; }

    void Present(const DrawnFrame& drawn) override {
        SDL_UpdateWindowSurface(window);
        onScreen.HandedOn(drawn);
    }

    void ShowNextFrameAnew() override { onScreen.Forget(); }

private:
    SDL_Window* window;
    SDL_Surface* surface = nullptr;  // fetched anew by every BeginFrame
    ShownFrame onScreen;             // what the screen was handed last
};

}  // namespace

std::unique_ptr<Presenter> NewWindowSurfacePresenter(SDL_Window* window) {
    return std::make_unique<WindowSurfacePresenter>(window);
}
