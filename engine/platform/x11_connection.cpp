#include "engine/platform/x11_connection.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/platform/fatal.h"

namespace {

// Xlib calls this, on whichever thread's request found the connection broken, and ends the
// process itself if it returns, so it must not. It can clean up nothing either: destroying the
// window or shutting SDL down would send requests over the dead connection and land here again.
int OnBrokenConnection(Display* display) {
    const int error = errno;
    const char* name = DisplayString(display);
    // When the server simply closed the connection, errno is left over from an earlier call: 0,
    // or the EAGAIN of a read that found nothing yet.
    const bool leftOver = error == 0 || error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
    const std::string reason = leftOver ? "closed by the server" : std::strerror(error);
    ExitWithMessage("lost the X server: the connection to " + std::string(name != nullptr ? name : "it") + " broke (" +
                    reason + ")");
}

}  // namespace

void ReportLostXServer() {
    // SDL loads Xlib at run time; the game takes the copy SDL uses and never loads one itself.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
    const auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (setHandler != nullptr) setHandler(OnBrokenConnection);
    // The handle only counts a reference; Xlib stays loaded for SDL.
    dlclose(xlib);
}
