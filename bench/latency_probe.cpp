// How long a key takes to show: from an XTest key press to the first frame on the screen, as X
// Damage reports it, that shows what the key did. In one run on a private Xvfb, for the game (a
// run started by Return), for bare_loops two (the game's two loops, free-running, bare) and for
// bare_loops one (poll, step, draw, sleep). With "weston", each program is a Wayland client of a
// Weston nested in the Xvfb, and the frame is the one that Weston shows in its output window: the
// key goes through Weston to the program, and the program's frame through Weston to the output.
// The square moves right along the top until S turns it
// down; then W and S turn it up and down again, each press a sample, after a pause of a random
// part of a pass, so that presses fall at every phase of the loops. A sample ends at the first
// Damage report after which the square's column shows it moving the new way; a run of the game
// that the chaser ends is started again, and the sample it cut short dropped. Prints each
// program's median, 90th percentile and largest, and the game's against the one-loop program's.
//   latency_probe [presses] [weston]   (default 40 presses for each program, on bare X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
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

// Samples `presses` presses of the program whose frames show in `window`, its own or the
// compositor's output; `restarted` says whether the run ended and was started again since it was
// last asked.
template <typename Restarted>
std::vector<double> Measure(XClient& x, const std::string& display, unsigned long window, int presses,
                            bool tapReturn, Restarted restarted) {
    x.Focus(window);
    const auto [width, height] = x.Size(window);
    Watcher watcher(display, window);
    const Deadline shown = Deadline::In(20s);
    while (watcher.SquareCorner(0, width, height).first < 0) {
        if (shown.Passed()) throw std::runtime_error("the program's square never showed");
        SleepFor(100ms);
    }
    std::mt19937 phases(12345);
    std::vector<double> samples;
    const Deadline enough = Deadline::In(std::chrono::seconds(30 + 2 * presses));
    while (int(samples.size()) < presses) {
        if (enough.Passed()) throw std::runtime_error("the program's square did not answer the keys");
        if (tapReturn) x.Tap("Return");
        SleepFor(300ms);
        // Turned down from the top edge of the field, where it starts.
        const int column = watcher.SquareCorner(0, width, height).first;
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

// The game's commits of the surface it shows its frames on, from its WAYLAND_DEBUG=client log on
// standard error: "[1004409.246]  -> wl_surface@41.frame(new id wl_callback@110)", then
// "-> wl_surface@41.commit()", and later "wl_callback@110.done(76321263)". libwayland 1.22 and
// later write "#" where older ones write "@". Prints the intervals between the commits, and how
// many came before the compositor had called for the frame that the last commit asked for.
void PrintCommits(const std::string& log, double refreshMs) {
    constexpr double kStillMs = 200;
    std::vector<std::string> lines;
    for (size_t start = 0, end = 0; start < log.size(); start = end + 1) {
        end = std::min(log.find('\n', start), log.size());
        if (log[start] == '[') lines.push_back(log.substr(start, end - start));
    }
    // The surface that asks for frame calls, if any does: "@41" in "-> wl_surface@41.frame(".
    constexpr std::string_view kFrameCall = ".frame(new id wl_callback";
    const auto askingSurface = [&](const std::string& line) -> std::string {
        const size_t frame = line.find(kFrameCall);
        const size_t surfaceAt = line.find("-> wl_surface");
        if (frame == std::string::npos || surfaceAt == std::string::npos) return "";
        return line.substr(surfaceAt + 13, frame - surfaceAt - 13);
    };
    // The frames' own surface asks most often: SDL and libdecor ask now and then for theirs.
    std::map<std::string, int> asked;
    for (const std::string& line : lines) {
        if (const std::string asking = askingSurface(line); !asking.empty()) ++asked[asking];
    }
    if (asked.empty()) {
        std::printf("the game's commits: none asked for a frame call\n");
        return;
    }
    const std::string surface =
        std::max_element(asked.begin(), asked.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    std::string waitedFor;
    std::vector<double> intervals;
    double last = -1;
    int early = 0;
    for (const std::string& line : lines) {
        const double at = std::atof(line.c_str() + 1);
        const size_t frame = line.find(kFrameCall);
        if (frame != std::string::npos) {
            if (askingSurface(line) == surface) {
                if (!waitedFor.empty()) ++early;
                waitedFor = line.substr(frame + kFrameCall.size(),
                                        line.find(')', frame) - frame - kFrameCall.size());
            }
        } else if (!surface.empty() && line.find("-> wl_surface" + surface + ".commit()") != std::string::npos) {
            // Longer than that, the screen stood still: between a death and the next run.
            if (last >= 0 && at - last < kStillMs) intervals.push_back(at - last);
            last = at;
        } else if (!waitedFor.empty() && line.find("wl_callback" + waitedFor + ".done(") != std::string::npos) {
            waitedFor.clear();
        }
    }
    const Figures figures = FiguresOf(intervals);
    const auto longer = std::count_if(intervals.begin(), intervals.end(), [&](double ms) { return ms > 1.5 * refreshMs; });
    std::printf("the game's commits: %zu intervals, median %.1f ms, p90 %.1f ms, most %.1f ms, %zd above 1.5 refreshes; "
                "%d before the compositor's call\n",
                intervals.size(), figures.median, figures.p90, figures.most, longer, early);
}

void Print(const std::string& name, const std::vector<double>& samples) {
    const Figures figures = FiguresOf(samples);
    std::printf("%-28s median %5.1f ms   p90 %5.1f ms   most %5.1f ms   (%zu presses)\n", name.c_str(),
                figures.median, figures.p90, figures.most, samples.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::atoi(argv[1]) : 40;
    const bool onWeston = argc > 2 && std::string(argv[2]) == "weston";
    const XServer server("1920x1080x24");
    XClient x(server.Display());
    std::optional<Compositor> weston;
    Environment clients{{"DISPLAY", server.Display()}, {"SDL_AUDIODRIVER", "dummy"}};
    if (onWeston) {
        weston.emplace(server.Display());
        for (const auto& [name, value] : weston->ClientEnvironment()) clients[name] = value;
        clients["DISPLAY"] = std::nullopt;
        clients["SDL_VIDEODRIVER"] = "wayland";
    }
    // Where a program's frames show: in its own X window, or in Weston's output.
    const auto shownIn = [&](const std::string& title) {
        const unsigned long window = onWeston ? weston->OutputWindow() : x.WaitForWindow(title, Deadline::In(20s));
        if (window == 0) throw std::runtime_error("no window titled " + title);
        return window;
    };

    std::vector<double> game;
    std::string gameLog;
    {
        Environment gameEnvironment = clients;
        if (onWeston) gameEnvironment["WAYLAND_DEBUG"] = "client";
        GameProcess zarvex(server.Display(), gameEnvironment);
        size_t deaths = 0;
        game = Measure(x, server.Display(), shownIn("Zarvex"), presses, true, [&] {
            const size_t now = CountIn(zarvex.Output(), "### Died.");
            const bool died = now > deaths;
            deaths = now;
            return died;
        });
        gameLog = zarvex.Errors();
    }
    std::vector<double> twoLoops;
    {
        HelperProcess program({BareLoops(), "two"}, clients);
        twoLoops = Measure(x, server.Display(), shownIn("Bare two loops"), presses, false, [] { return false; });
    }
    std::vector<double> oneLoop;
    {
        HelperProcess program({BareLoops(), "one"}, clients);
        oneLoop = Measure(x, server.Display(), shownIn("Bare one loop"), presses, false, [] { return false; });
    }
    std::printf("From an XTest key press to the first frame that shows it (X Damage), %s:\n",
                onWeston ? "on Weston's output in Xvfb" : "on Xvfb");
    Print("the game", game);
    Print("bare, the two loops", twoLoops);
    Print("bare, one loop", oneLoop);
    const Figures ours = FiguresOf(game);
    const Figures floor = FiguresOf(oneLoop);
    std::printf("the game against one loop: median %.2fx, p90 %.2fx (goal: at most 1.25x each)\n",
                ours.median / floor.median, ours.p90 / floor.p90);
    // Weston's output here runs at 60 Hz.
    if (onWeston) PrintCommits(gameLog, 1000.0 / 60);
    return 0;
}
