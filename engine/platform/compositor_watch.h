#pragma once

#include <functional>
#include <string>
#include <thread>

struct wl_display;

// Waits on a thread of its own for the Wayland compositor to close the connection, and hands on
// the reason at once: the protocol error the compositor named where it sent one, else the lost
// connection. SDL's own word of it, a quit event, does not always come: where libdecor draws the
// title bar, SDL's event pump never returns once the connection has failed with events still
// queued (its plugins dispatch those in a loop until the queue is empty, which it then never
// is), and where the plugin is GTK's, GTK ends the process with status 1 as soon as its main
// loop finds its own connection to the compositor gone. Waiting in the socket, the watch is
// woken first.
class CompositorWatch {
public:
    using LostHandler = std::function<void(const std::string& reason)>;

    CompositorWatch() = default;
    CompositorWatch(const CompositorWatch&) = delete;
    CompositorWatch& operator=(const CompositorWatch&) = delete;
    ~CompositorWatch();

    // Starts watching `display`, which must stay connected until Stop. `lost` runs on the
    // watch's thread, at most once; the game's ends the process.
    void Start(wl_display* display, LostHandler lost);
    // Ends the watch and waits for its thread; does nothing where none runs. Called before the
    // connection is closed, so that the watch never looks at a closed descriptor.
    void Stop();

private:
    void Run();

    wl_display* display = nullptr;
    LostHandler onLost;
    int stopEvent = -1;  // an eventfd that Stop writes to
    std::thread thread;
};
