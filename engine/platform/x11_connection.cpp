#include "engine/platform/x11_connection.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/platform/fatal.h"

namespace {

using GetErrorText = int (*)(Display*, int, char*, int);
// Xlib's own, as SDL loaded it; set before the handlers that use it.
GetErrorText getErrorText = nullptr;

std::string NameOf(Display* display) {
    const char* name = DisplayString(display);
    return name != nullptr ? name : "it";
}

[[noreturn]] void ExitWithBrokenConnection(Display* display, const std::string& reason) {
    ExitWithMessage("lost the X server: the connection to " + NameOf(display) + " broke (" + reason + ")");
}

// Xlib calls this, on whichever thread's request found the connection broken, and ends the
// process itself if it returns, so it must not. It can clean up nothing either: destroying the
// window or shutting SDL down would send requests over the dead connection and land here again.
int OnBrokenConnection(Display* display) {
    const int error = errno;
    // When the server simply closed the connection, errno is left over from an earlier call: 0,
    // or the EAGAIN of a read that found nothing yet.
    const bool leftOver = error == 0 || error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
    ExitWithBrokenConnection(display, leftOver ? "closed by the server" : std::strerror(error));
}

// Whether the server closes the connection within a second.
bool ClosesSoon(Display* display) {
    pollfd connection{ConnectionNumber(display), POLLRDHUP, 0};
    return poll(&connection, 1, 1000) == 1 && (connection.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// An event sent to a window that has gone meanwhile is lost, and nothing else. SDL wakes its
// event loop, waiting on one thread while another adds an event, with an event sent to the window
// over a connection of its own; on a busy machine the server can take one after the window is
// destroyed, and SDL reads the refusal as late as SDL_Quit.
bool SentToAWindowGone(const XErrorEvent& error) {
    return error.request_code == X_SendEvent && error.error_code == BadWindow;
}

// Xlib calls this for a request the server refused; its own handler would print its words and
// exit with status 1, and so would SDL's, which this replaces. A refused request is the game's
// last: none of them is expected to fail, but an event to a window gone. A server on its way out,
// as an XWayland is whose compositor has gone, can refuse requests on windows it has already torn
// down before it closes the connection; then the lost server is what happened. Only requests are
// off limits here, and error texts are read locally.
int OnRefusedRequest(Display* display, XErrorEvent* error) {
    if (SentToAWindowGone(*error)) return 0;
    if (ClosesSoon(display)) ExitWithBrokenConnection(display, "closed by the server");
    char text[160] = "unknown error";
    if (getErrorText != nullptr) getErrorText(display, error->error_code, text, sizeof text);
    ExitWithMessage("the X server at " + NameOf(display) + " refused a request: " + text + " (request " +
                    std::to_string(error->request_code) + "." + std::to_string(error->minor_code) + ")");
}

}  // namespace

void ReportLostXServer() {
    // SDL loads the same Xlib by the same name, and its handle and this one keep it loaded. The
    // game's handlers must be in place before SDL's X11 driver starts: it keeps the handler it
    // finds then, and puts it back in SDL_Quit for its last requests.
    static void* const xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (xlib == nullptr) return;
    getErrorText = reinterpret_cast<GetErrorText>(dlsym(xlib, "XGetErrorText"));
    using SetIOHandler = XIOErrorHandler (*)(XIOErrorHandler);
    const auto setIOHandler = reinterpret_cast<SetIOHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (setIOHandler != nullptr) setIOHandler(OnBrokenConnection);
    // SDL sets handlers of its own around the few requests it expects may fail, and puts the one
    // it found back after them.
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    const auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler"));
    if (setHandler != nullptr) setHandler(OnRefusedRequest);
}
