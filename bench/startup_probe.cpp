// How long a start takes to show: from the exec of the game, or of `bare_loops one` (SDL's video
// alone, the same square), to the first time the screen shows the player's square at the
// window's top left corner, read off a private Xvfb every half millisecond. In one run, starts
// taken in turns, with a real PipeWire server (and its PulseAudio server and session manager)
// and with no sound device at all (no server, no card: SDL's drivers look for both). Prints
// each program's median and 90th percentile, and the game's median against the bare program's.
//   startup_probe [starts]   (default 20 of each, in each setting)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/probe_common.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/sound_server.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned long kPlayerBlue = 0x0088ff;
// Where SDL puts a 1280 by 720 window on the screen, with no window manager to place it: in the
// middle. The player starts at its top left corner.
constexpr int kWindowLeft = (1920 - 1280) / 2;
constexpr int kWindowTop = (1080 - 720) / 2;

// Whether the 20 by 20 pixels at the window's top left corner show any of the player's blue.
bool PlayerShows(Display* connection) {
    XImage* image =
        XGetImage(connection, DefaultRootWindow(connection), kWindowLeft, kWindowTop, 20, 20, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool shows = false;
    for (int y = 0; y < 20 && !shows; ++y) {
        for (int x = 0; x < 20 && !shows; ++x) shows = (XGetPixel(image, x, y) & 0xffffff) == kPlayerBlue;
    }
    XDestroyImage(image);
    return shows;
}

// Milliseconds from the exec to the player on the screen, for one start of `command`.
double OneStart(Display* connection, const std::vector<std::string>& command, const Environment& environment) {
    while (PlayerShows(connection)) usleep(1000);  // the last start's window, going
    const Clock::time_point started = Clock::now();
    HelperProcess program(command, environment);
    for (const Deadline deadline = Deadline::In(10s); !deadline.Passed(); usleep(500)) {
        if (PlayerShows(connection)) return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    }
    throw std::runtime_error("no player on the screen 10 s after the start of " + command[0]);
}

void Compare(Display* connection, const std::string& setting, Environment environment, int starts) {
    std::vector<double> game;
    std::vector<double> bare;
    for (int start = 0; start < starts; ++start) {
        game.push_back(OneStart(connection, {GameBinary()}, environment));
        bare.push_back(OneStart(connection, {BareLoops(), "one"}, environment));
    }
    const Figures ours = FiguresOf(game);
    const Figures floor = FiguresOf(bare);
    std::printf(
        "%s:\n  the game      median %6.1f ms   p90 %6.1f ms\n  bare, video   median %6.1f ms   p90 %6.1f ms\n"
        "  the game against the bare program: median %.2fx (goal: at most 1.25x)\n",
        setting.c_str(), ours.median, ours.p90, floor.median, floor.p90, ours.median / floor.median);
}

}  // namespace

int main(int argc, char** argv) {
    const int starts = argc > 1 ? std::atoi(argv[1]) : 20;
    const XServer server("1920x1080x24");
    Display* connection = XOpenDisplay(server.Display().c_str());
    if (connection == nullptr) throw std::runtime_error("cannot open " + server.Display());
    const TemporaryFolder state;
    const TemporaryFolder noServer;
    const Environment common{{"DISPLAY", server.Display()},
                             {"XDG_STATE_HOME", state.Path()},
                             {"DBUS_SESSION_BUS_ADDRESS", kUnreachableSessionBus},
                             {"WAYLAND_DISPLAY", std::nullopt}};
    std::printf("From the exec to the player on the screen, on Xvfb, %d starts each:\n", starts);
    {
        const SoundServer sound(SoundServer::Kind::PipeWire);
        Environment environment = common;
        for (const auto& [name, value] : sound.ForTheGame()) environment.insert_or_assign(name, value);
        Compare(connection, "with a PipeWire server", environment, starts);
    }
    Environment silent = common;
    silent.insert_or_assign("SDL_AUDIODRIVER", std::nullopt);
    silent.insert_or_assign("XDG_RUNTIME_DIR", noServer.Path());
    silent.insert_or_assign("PULSE_SERVER", "unix:" + noServer.Path() + "/none");
    Compare(connection, "with no sound device", silent, starts);
    XCloseDisplay(connection);
    return 0;
}
