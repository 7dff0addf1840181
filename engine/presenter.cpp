#include "engine/presenter.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "engine/fatal.h"
#include "engine/shown_frame.h"
#include "engine/video_driver.h"
#include "engine/wayland_presenter.h"

namespace {

// SDL's own window surface, which every driver offers: on X11 the window's pixels, written
// straight to the X server; elsewhere a texture that SDL uploads through OpenGL.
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

// ZARVEX_WAYLAND_SHM=0 keeps SDL's surface on Wayland too, for comparison and as a way out.
bool SharedMemoryTurnedOff() {
    const char* setting = std::getenv("ZARVEX_WAYLAND_SHM");
    return setting != nullptr && std::string(setting) == "0";
}

}  // namespace

std::unique_ptr<Presenter> NewPresenter(SDL_Window* window) {
    if (CurrentVideoDriverName() == "wayland" && !SharedMemoryTurnedOff()) {
        std::string whyNot;
        if (auto presenter = NewWaylandPresenter(window, whyNot)) return presenter;
        ReportToStandardError("drawing through SDL's window surface: " + whyNot);
    }
    return std::make_unique<WindowSurfacePresenter>(window);
}
