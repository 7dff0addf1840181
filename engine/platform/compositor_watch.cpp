#include "engine/platform/compositor_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/platform/wayland_connection.h"

namespace {

// Reads what is left on the socket until libwayland records the failure: the compositor's error
// event where it sent one, else the end of the stream. The reads go through an empty queue of
// this function's own, so that none of SDL's events is dispatched on this thread, only
// libwayland's own, the error among them. libwayland lets threads read one connection in turn,
// and with the far end closed no read waits for data. The number of reads is bounded all the
// same.
void ReadTheLastWords(wl_display* display) {
    wl_event_queue* const own = wl_display_create_queue(display);
    if (own == nullptr) return;
    for (int read = 0; read < 64 && wl_display_get_error(display) == 0; ++read) {
        if (wl_display_prepare_read_queue(display, own) != 0) break;
        if (wl_display_read_events(display) != 0) break;
        if (wl_display_dispatch_queue_pending(display, own) < 0) break;
    }
    wl_event_queue_destroy(own);
}

}  // namespace

CompositorWatch::~CompositorWatch() { Stop(); }

void CompositorWatch::Start(wl_display* watched, LostHandler lost) {
    Stop();
    stopEvent = eventfd(0, EFD_CLOEXEC);
    if (stopEvent < 0) return;
    display = watched;
    onLost = std::move(lost);
    thread = std::thread([this] { Run(); });
}

void CompositorWatch::Stop() {
    if (!thread.joinable()) return;
    const uint64_t one = 1;
    // One write cannot overflow an eventfd's counter, so it never fails.
    [[maybe_unused]] const ssize_t written = write(stopEvent, &one, sizeof one);
    thread.join();
    close(stopEvent);
    stopEvent = -1;
    display = nullptr;
}

void CompositorWatch::Run() {
    // No events asked of the socket: poll reports its hang-up and errors regardless.
    pollfd waits[2] = {{wl_display_get_fd(display), 0, 0}, {stopEvent, POLLIN, 0}};
    while (poll(waits, 2, -1) < 0) {
        if (errno != EINTR) return;
    }
    if (waits[1].revents != 0 || waits[0].revents == 0) return;
    ReadTheLastWords(display);
    std::string reason = WaylandConnectionFailure(display);
    if (reason.empty()) reason = LostCompositorReason(EPIPE);
    onLost(reason);
}
