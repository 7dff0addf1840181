// How long a key takes to show: from an XTest key press to the first frame on the window, as X
// Damage reports it, that shows what the key did. In one run on a private Xvfb, for the game (a
// run started by Return), for bare_loops two (the game's two loops, free-running, bare) and for
// bare_loops one (poll, step, draw, sleep). The square moves right along the top until S turns it
// down; then W and S turn it up and down again, each press a sample, after a pause of a random
// part of a pass, so that presses fall at every phase of the loops. A sample ends at the first
// Damage report after which the square's column shows it moving the new way; a run of the game
// that the chaser ends is started again, and the sample it cut short dropped. Prints each
// program's median, 90th percentile and largest, and the game's against the one-loop program's.
//   latency_probe [presses]   (default 40 for each program)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/probe_common.h"
#include "tests/e2e/harness.h"

namespace {

using namespace std::chrono_literals;

constexpr int kSquare = 20;
constexpr unsigned long kPlayerBlue = 0x0088ff;

double MillisBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The probe's own connection: key presses through XTest, Damage reports, and the pixels of a
// strip of the window.
class Watcher {
public:
    Watcher(const std::string& display, unsigned long watched) : window(watched) {
        connection = XOpenDisplay(display.c_str());
        if (connection == nullptr) throw std::runtime_error("cannot open " + display);
        int errorBase = 0;
        if (!XDamageQueryExtension(connection, &damageBase, &errorBase)) throw std::runtime_error("no Damage");
        damage = XDamageCreate(connection, window, XDamageReportNonEmpty);
        XSync(connection, False);
    }
    ~Watcher() {
        XDamageDestroy(connection, damage);
        XCloseDisplay(connection);
    }

    void Key(KeySym key, bool down) {
        XTestFakeKeyEvent(connection, XKeysymToKeycode(connection, key), down ? True : False, CurrentTime);
        XFlush(connection);
    }

    // Waits for the next Damage report, up to `within`; gives when it was read.
    std::optional<Clock::time_point> NextFrame(std::chrono::milliseconds within) {
        const Deadline deadline = Deadline::In(within);
        while (!deadline.Passed()) {
            while (XPending(connection) > 0) {
                XEvent event;
                XNextEvent(connection, &event);
                if (event.type != damageBase + XDamageNotify) continue;
                const Clock::time_point seen = Clock::now();
                XDamageSubtract(connection, damage, None, None);
                XFlush(connection);
                return seen;
            }
            usleep(100);
        }
        return std::nullopt;
    }

    // The top left corner of the square's pixels within the box at (`left`, 0), `width` by
    // `height`, relative to the box: {-1, -1} where none show.
    std::pair<int, int> SquareCorner(int left, int width, int height) {
        XImage* image = XGetImage(connection, window, left, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        if (image == nullptr) return {-1, -1};
        std::pair<int, int> corner{width, height};
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if ((XGetPixel(image, x, y) & 0xffffff) != kPlayerBlue) continue;
                corner = {std::min(corner.first, x), std::min(corner.second, y)};
            }
        }
        XDestroyImage(image);
        return corner.first == width ? std::pair{-1, -1} : corner;
    }

private:
    Display* connection = nullptr;
    unsigned long window;
    Damage damage = 0;
    int damageBase = 0;
};

// Presses `key` and gives how long until a frame shows the square's top moving down (S) or up (W)
// from where it was; nothing where no such frame came within a second.
std::optional<double> OnePress(Watcher& watcher, KeySym key, int column, int height) {
    int before = watcher.SquareCorner(column, kSquare, height).second;
    const Clock::time_point pressed = Clock::now();
    watcher.Key(key, true);
    std::optional<double> taken;
    for (const Deadline deadline = Deadline::In(1s); !taken && !deadline.Passed();) {
        const std::optional<Clock::time_point> frame = watcher.NextFrame(100ms);
        if (!frame) continue;
        const int top = watcher.SquareCorner(column, kSquare, height).second;
        if (top < 0) continue;
        if (key == XK_s ? top > before : top < before) taken = MillisBetween(pressed, *frame);
        before = top;
    }
    watcher.Key(key, false);
    return taken;
}

// Samples `presses` presses of the program whose window has `title`; `restarted` says whether the
// run ended and was started again since it was last asked.
template <typename Restarted>
std::vector<double> Measure(XClient& x, const std::string& display, const std::string& title, int presses,
                            bool tapReturn, Restarted restarted) {
    const unsigned long window = x.WaitForWindow(title, Deadline::In(20s));
    if (window == 0) throw std::runtime_error("no window titled " + title);
    x.Focus(window);
    const auto [width, height] = x.Size(window);
    Watcher watcher(display, window);
    std::mt19937 phases(12345);
    std::vector<double> samples;
    while (int(samples.size()) < presses) {
        if (tapReturn) x.Tap("Return");
        SleepFor(300ms);
        // Turned down from the top edge, where it starts.
        const int column = watcher.SquareCorner(0, width, kSquare + 2).first;
        if (column < 0) continue;
        if (!OnePress(watcher, XK_s, column, height)) continue;
        bool down = true;
        while (int(samples.size()) < presses) {
            SleepFor(std::chrono::milliseconds(20 + phases() % 40));
            const std::optional<double> taken = OnePress(watcher, down ? XK_w : XK_s, column, height);
            if (restarted()) break;
            if (!taken) break;
            samples.push_back(*taken);
            down = !down;
        }
    }
    return samples;
}

void Print(const std::string& name, const std::vector<double>& samples) {
    const Figures figures = FiguresOf(samples);
    std::printf("%-28s median %5.1f ms   p90 %5.1f ms   most %5.1f ms   (%zu presses)\n", name.c_str(),
                figures.median, figures.p90, figures.most, samples.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::atoi(argv[1]) : 40;
    const XServer server("1920x1080x24");
    XClient x(server.Display());
    const Environment bare{{"DISPLAY", server.Display()}, {"SDL_AUDIODRIVER", "dummy"}};

    std::vector<double> game;
    {
        GameProcess zarvex(server.Display());
        size_t deaths = 0;
        game = Measure(x, server.Display(), "Zarvex", presses, true, [&] {
            const size_t now = CountIn(zarvex.Output(), "### Died.");
            const bool died = now > deaths;
            deaths = now;
            return died;
        });
    }
    std::vector<double> twoLoops;
    {
        HelperProcess program({BareLoops(), "two"}, bare);
        twoLoops = Measure(x, server.Display(), "Bare two loops", presses, false, [] { return false; });
    }
    std::vector<double> oneLoop;
    {
        HelperProcess program({BareLoops(), "one"}, bare);
        oneLoop = Measure(x, server.Display(), "Bare one loop", presses, false, [] { return false; });
    }
    std::printf("From an XTest key press to the first frame that shows it (X Damage), on Xvfb:\n");
    Print("the game", game);
    Print("bare, the two loops", twoLoops);
    Print("bare, one loop", oneLoop);
    const Figures ours = FiguresOf(game);
    const Figures floor = FiguresOf(oneLoop);
    std::printf("the game against one loop: median %.2fx, p90 %.2fx (goal: at most 1.25x each)\n",
                ours.median / floor.median, ours.p90 / floor.p90);
    return 0;
}
