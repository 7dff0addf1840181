// Loaded into the game with LD_PRELOAD: once the game has destroyed its window, sends an event to
// it over a connection of its own, as SDL's wakeup of its waiting event loop does when the server
// takes it late, and has the server refuse it twice: before SDL_Quit, under the handler the game
// plays with, and after it, under the handler that SDL puts back for its last requests.

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

Window windowGone = 0;

void SendToTheWindowGone(Display* display) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = windowGone;
    event.xclient.message_type = XInternAtom(display, "ZARVEX_TEST_WAKEUP", False);
    event.xclient.format = 8;
    XSendEvent(display, windowGone, False, NoEventMask, &event);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" void SDL_DestroyWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    const bool onX11 = SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
    static const auto destroyWindow = Next<void (*)(SDL_Window*)>("SDL_DestroyWindow");
    destroyWindow(window);
    if (!onX11) return;
    // Gone for the server before the event is sent over another connection.
    XSync(info.info.x11.display, False);
    windowGone = info.info.x11.window;
}

extern "C" void SDL_Quit() {
    static const auto quit = Next<void (*)()>("SDL_Quit");
    Display* const display = windowGone != 0 ? XOpenDisplay(nullptr) : nullptr;
    if (display == nullptr) return quit();
    SendToTheWindowGone(display);
    XSync(display, False);
    // Held in Xlib's buffer, and so sent and refused only after SDL_Quit: a flush reads at once
    // what the server has already answered.
    SendToTheWindowGone(display);
    quit();
    XSync(display, False);
    XCloseDisplay(display);
}
