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

    SDL_Surface* BeginFrame() override {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (surface == nullptr) {
            ExitWithSdlErrorAfterCleanUp(
                "SDL_GetWindowSurface failed on the '" + CurrentVideoDriverName() + "' video driver", window);
        }
        return surface;
    }

    bool Present(const DrawnFrame& drawn) override {
        if (!onScreen.HandOn(drawn)) return false;
        SDL_UpdateWindowSurface(window);
        return true;
    }

    void ShowNextFrameAnew() override { onScreen.Forget(); }

private:
    SDL_Window* window;
    ShownFrame onScreen;  // what the screen was handed last
};

}  // namespace

std::unique_ptr<Presenter> NewWindowSurfacePresenter(SDL_Window* window) {
    return std::make_unique<WindowSurfacePresenter>(window);
}
