#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/running_time.h"

// Pieces for driving the real zarvex binary in a private X server, bare or with a window manager
// or a Wayland compositor in it. Every wait takes a deadline, and every destructor cleans up what
// it started, on every path.

// A moment in the tests' running time: a stop of the whole machine does not bring it nearer.
struct Deadline {
    Clock::time_point end;
    static Deadline In(std::chrono::milliseconds duration) { return {RunningTime() + duration}; }
    bool Passed() const { return RunningTime() >= end; }
};

void SleepFor(std::chrono::milliseconds duration);

// Reads `count` until it gives at least `least`, or gives its last reading at the deadline.
template <typename Count>
int CountUntilAtLeast(Count count, int least, Deadline deadline) {
    int counted = count();
    while (counted < least && !deadline.Passed()) {
        SleepFor(std::chrono::milliseconds(20));
        counted = count();
    }
    return counted;
}

// Environment changes for a child: a value sets the variable, nothing unsets it.
using Environment = std::map<std::string, std::optional<std::string>>;

// A helper program in the background, stopped when this goes. What it writes goes to a file of
// its own, for the report of one that ends too soon. One that cannot be started throws, naming it.
class HelperProcess {
public:
    HelperProcess(const std::vector<std::string>& command, const Environment& changes);
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Whether it has not ended yet.
    bool Running();
    pid_t Pid() const { return pid; }
    // Kills it at once, as a crash does, and waits for it to end.
    void Kill();
    // Stops it where it is, as a machine that swaps does, until Resume.
    void Pause();
    void Resume();
    // The last few lines it wrote, joined into one.
    std::string LastWords() const;

private:
    std::FILE* said = nullptr;
    pid_t pid = -1;
    bool ended = false;
};

// Waits up to the deadline for a Unix socket to appear at `path`, while `owner` runs; throws,
// naming it, where it does not.
void WaitForSocket(const std::string& path, HelperProcess& owner, Deadline deadline, const std::string& name);

// What a program writes to its standard output, run to its end with no input.
std::string OutputOf(const std::vector<std::string>& command, const Environment& changes = {});

// Whether `program` is on the PATH.
bool OnPath(const std::string& program);

// An Xvfb server of its own on a free display, never the user's. Its screen is larger than the
// game's window, since reading pixels of a window that sticks out of the screen fails. When it
// does not start, the error says what Xvfb said last.
class XServer {
public:
    // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH.
    explicit XServer(const std::string& screen = "1920x1080x24");
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return display; }
    pid_t Pid() const { return pid; }
    // Kills the server at once, as a crash or a lost session does, and waits for it to end.
    void Kill();

private:
    pid_t pid = -1;
    std::string display;
};

// A folder of the test's own, removed with everything in it when this goes.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return path; }

private:
    std::string path;
};

// A D-Bus session bus of its own, listening in `folder`, stopped when this goes.
class SessionBus {
public:
    SessionBus(const std::string& folder, Deadline deadline);
    // What DBUS_SESSION_BUS_ADDRESS names it by.
    const std::string& Address() const { return address; }

private:
    std::string address;
    HelperProcess daemon;
};

// How many times `what` stands in `text`.
size_t CountIn(const std::string& text, const std::string& what);

class XClient;
class CaptureMemory;

// The Openbox window manager in the given X server, with its stock configuration (Alt+F4
// closes, a new window takes the focus) rather than any of the user's. Ready once constructed:
// it has framed a window of the test's own.
class WindowManager {
public:
    explicit WindowManager(const std::string& display);

private:
    // Maps windows of its own until Openbox frames one, which shows that it has handled every
    // event before it.
    void WaitForAFramedWindow(XClient& x, Deadline deadline);

    TemporaryFolder home;
    HelperProcess openbox;
};

// A compositor's one output: the size its clients see, and its scale; the output's window on the
// X server is that size times the scale in pixels.
struct CompositorOutput {
    int width = 1600;
    int height = 900;
    int scale = 1;
    friend bool operator==(const CompositorOutput&, const CompositorOutput&) = default;
};

// A Wayland compositor nested in the given X server, on a socket of its own in a private runtime
// folder: Weston through its X11 backend, or GNOME's mutter with a session bus of its own (it
// aborts without one). Its output window on the X server shows the composited desktop, and XTest
// input there reaches the focused client. With Xwayland::On it also runs XWayland for X clients,
// as the desktops of GNOME and KDE Plasma do, and draws their windows' frames itself. Ready once
// constructed: its socket answers and it has drawn the desktop.
class Compositor {
public:
    enum class Kind { Weston, Mutter, Labwc };
    // Whether this machine has the compositor: Debian 12 has no labwc.
    static bool Installed(Kind kind);
    enum class Xwayland { Off, On };
    // Whether its output's size and scale can be set here, and its output window shows the
    // output from its top left corner: not so for mutter's development kit, whose viewer shows
    // the monitor below a header bar of its own.
    static bool SetsItsOutput(Kind kind);
    explicit Compositor(const std::string& display, Kind kind = Kind::Weston, Xwayland xwayland = Xwayland::Off,
                        CompositorOutput output = {});
    // Weston with two outputs side by side, `first` on the left: their windows lie side by side
    // on the X server too.
    Compositor(const std::string& display, CompositorOutput first, CompositorOutput second);

    // What a Wayland client needs to reach this compositor.
    Environment ClientEnvironment() const;
    // What an X client needs to reach its XWayland, as a desktop session sets it: DISPLAY, the
    // Xauthority file where the compositor made one, and the Wayland variables beside them.
    Environment XwaylandClientEnvironment() const;
    // The X window that shows the desktop; the second output's, where it has two.
    unsigned long OutputWindow() const { return outputWindow; }
    unsigned long SecondOutputWindow() const { return secondOutputWindow; }
    // Kills the compositor at once, as a crash does; its XWayland goes with it.
    void Kill();

private:
    TemporaryFolder runtime;
    std::string socket;
    std::string xwaylandDisplay;  // ":N", or empty without XWayland
    std::optional<SessionBus> sessionBus;
    std::optional<HelperProcess> mediaServer;     // PipeWire, for mutter's development kit
    std::optional<HelperProcess> sessionManager;  // WirePlumber, beside it
    std::optional<HelperProcess> server;
    unsigned long outputWindow = 0;
    unsigned long secondOutputWindow = 0;
};

// Prints the compositor's name, "Weston", "Mutter" or "Labwc": for messages, and for the names
// of parameterised cases through ::testing::PrintToStringParamName.
void PrintTo(Compositor::Kind kind, std::ostream* out);

// A session bus address that nothing answers: the game's behaviour must not depend on whether
// the machine runs a D-Bus session.
inline constexpr const char* kUnreachableSessionBus = "unix:path=/nonexistent/zarvex-test-bus";

// The game's binary: $ZARVEX_BINARY if set, otherwise the one this build made.
std::string GameBinary();

// Adds an option to a sanitizer's for the game (`variable`: ASAN_OPTIONS, TSAN_OPTIONS ...),
// after those of the test's own environment or of `changes`.
void AddSanitizerOption(Environment& changes, const std::string& variable, const std::string& option);
void AddAddressSanitizerOption(Environment& changes, const std::string& option);
// What the game's environment needs to load a helper library of the tests into it.
Environment PreloadInTheGame(const std::string& library);

// The real game as a child process. A thread of its own reads the game's standard output and
// error all the time, so the game never blocks on a full pipe, and to their end once the game
// has gone. The game runs with the dummy audio driver (no ALSA noise on stderr), an unreachable
// session bus, a state folder of its own (so that no window state of the user's or of another
// case reaches it), no Wayland display unless one is given, and the default action for every
// signal it should die of.
class GameProcess {
public:
    enum class Stdout { Captured, Closed };
    // With Stdout::Closed the game starts with its standard output closed. `arguments` follow the
    // program's name on its command line.
    GameProcess(const std::string& display, const Environment& changes = {}, Stdout stdoutMode = Stdout::Captured,
                const std::vector<std::string>& arguments = {});
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Waits until standard output contains `text`.
    bool WaitForOutput(const std::string& text, Deadline deadline);
    // Waits for the process to end and gives its wait status, or nothing at the deadline. Once it
    // has ended, everything it wrote has been read.
    std::optional<int> WaitForExit(Deadline deadline);
    // Sends it `signal`, unless it has ended and been reaped.
    void Signal(int signal) const;
    // Closes the reading end of the game's standard output, as a reader that went away does.
    void AbandonOutput();
    pid_t Pid() const { return pid; }
    // Resident set size in KiB, from /proc.
    long ResidentKiB() const;
    // What the process has mapped, as /proc/PID/maps lists it.
    std::string MemoryMaps() const;
    // Resident KiB of the mappings whose name contains `name`, from /proc/PID/smaps.
    long ResidentKiBOf(const std::string& name) const;
    // The stack of each of its threads, each frame with its library, for the report of a game
    // that stands still; eu-stack reads them where it is installed.
    std::string Stacks() const;
    // Whether the process has not ended yet; reaps it if it has.
    bool Running();

    std::string Output() const;
    std::string Errors() const;

private:
    void Drain();

    TemporaryFolder state;  // XDG_STATE_HOME, unless `changes` names another
    pid_t pid = -1;
    int outputPipe = -1;
    int errorPipe = -1;
    std::optional<int> status;

    mutable std::mutex captured;  // guards output, errors and outputPipe
    std::string output;
    std::string errors;
    std::atomic<bool> abandonOutput = false;
    std::atomic<bool> exited = false;
    std::atomic<bool> stopDraining = false;
    std::thread drainer;
};

// Whether `errors` holds a report of ThreadSanitizer, AddressSanitizer, LeakSanitizer or
// UndefinedBehaviorSanitizer.
bool HasSanitizerReport(const std::string& errors);

struct Rgb {
    uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The smallest box around all pixels of one colour; empty when there are none.
struct Bounds {
    int left = 0, top = 0, right = -1, bottom = -1;
    int count = 0;
    bool Empty() const { return count == 0; }
};
Bounds BoundsOf(const Image& image, Rgb color);

// The box of a square of `color`, `side` pixels across, as it shows beneath the disc (`disc`'s
// colour), which is drawn after the squares and lands at random, now and then on one of them:
// every pixel of the colour inside the box, and every other pixel of the box the disc's. Empty
// where there is no such square.
Bounds SquareOf(const Image& image, Rgb color, int side, Rgb disc);

// An X request that met a window which is not there (any more), or another X protocol error.
class XRequestFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An X client of the test's own: finds windows, reads their pixels, presses keys and clicks with
// XTest, and closes a window the way a window manager does. An X error on its connection is
// recorded, not fatal: the requests that can meet a vanished window check for it and throw
// XRequestFailed, or skip that window where they look for one. Every key it pressed is released
// when it goes, since XTest key state outlives its client.
class XClient {
public:
    // `xauthority` names the Xauthority file for a server that asks for one.
    explicit XClient(const std::string& display, const std::optional<std::string>& xauthority = std::nullopt);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // The first viewable window with this title anywhere in the tree (a window manager puts its
    // frame between the root and the window), or 0 at the deadline.
    unsigned long WaitForWindow(const std::string& title, Deadline deadline);
    // Whether no viewable window with this title is left by the deadline; looks at least once.
    bool WaitForNoWindow(const std::string& title, Deadline deadline);
    unsigned long Root() const;
    // _NET_WM_NAME, or WM_NAME where a client sets only that.
    std::string Title(unsigned long window);
    std::pair<int, int> Size(unsigned long window);
    Image Capture(unsigned long window);
    // The same, or an empty image where the server refused the read: it does so (BadMatch) when a
    // window manager changes the window while it is read.
    Image CaptureIfReadable(unsigned long window);
    // Captures until `ready` holds for an image, or gives the last one at the deadline.
    template <typename Predicate>
    Image CaptureUntil(unsigned long window, Predicate ready, Deadline deadline) {
        Image image = Capture(window);
        while (!ready(image) && !deadline.Passed()) {
            SleepFor(std::chrono::milliseconds(20));
            image = Capture(window);
        }
        return image;
    }

    // Gives the window the keyboard focus directly, as there may be no window manager to do it.
    void Focus(unsigned long window);
    // Resizes or moves a window, as a window manager would; there is none on the test's own server.
    void Resize(unsigned long window, int width, int height);
    void Move(unsigned long window, int x, int y);
    // Destroys a window, whoever made it, as any client of the server may.
    void Destroy(unsigned long window);
    // Turns the server's key repeat off, for all its clients, or on again.
    void SetKeyRepeat(bool on);
    // The window that has the keyboard focus.
    unsigned long Focused();
    // Asks the window manager to activate the window, as a task bar does.
    void Activate(unsigned long window);
    // Whether a window manager runs (it announces itself on the root window).
    bool HasWindowManager();
    // The window the window manager has taken as the active one (_NET_ACTIVE_WINDOW), or 0. It
    // sets it once it has handled the focus change itself, which the server's focus runs ahead of.
    unsigned long ActiveWindow();
    // The height of the first desktop's work area (_NET_WORKAREA), the screen less the panels,
    // as the window manager reckons it; 0 before it has.
    int WorkAreaHeight();
    // Key names are X keysym names: "Return", "Escape", "w", "a", "s", "d", "Alt_L", "F4", ...
    void Press(const std::string& key);
    void Release(const std::string& key);
    void Tap(const std::string& key);
    void ReleaseAll();
    // Moves the pointer to (x, y) of the screen.
    void MovePointer(int x, int y);
    // Moves the pointer to (x, y) of the screen and clicks the first button there.
    void Click(int x, int y);
    // Presses the first button at `from` on the screen, moves the pointer to `to` in steps, and
    // lets go there: a drag. With `started`, the button stays down after the first step, the
    // pointer nudged, until `started` holds or the deadline passes: a client takes the press in
    // its own time, and a move that it starts after the button has gone up moves nothing.
    void Drag(std::pair<int, int> from, std::pair<int, int> to, const std::function<bool()>& started = {},
              Deadline deadline = {});
    // The window's parent: the root, or the frame a window manager put around it.
    unsigned long Parent(unsigned long window);
    std::vector<unsigned long> Children(unsigned long window);
    // A window of this client's own with a background of one colour (0 black, 1 white), mapped
    // at the top of the stack; and its end.
    unsigned long MapWindow(int left = 0, int top = 0, int width = 10, int height = 10, bool white = false);
    void DestroyWindow(unsigned long window);
    // A panel along the top of the screen, `height` pixels high, as a desktop's top bar: a dock
    // window that holds that much of the screen for itself, which the window manager keeps other
    // windows out of.
    unsigned long MapPanel(int height);
    // Sends WM_DELETE_WINDOW, as a window manager's close button does.
    void Close(unsigned long window);
    // Counts from now on what is drawn into the window (the X Damage extension's reports): every
    // frame a client puts on it, whether or not its pixels change.
    void WatchDrawing(unsigned long window);
    // The reports counted so far.
    int DrawingReports();
    // Counts from now on the times the window is drawn into after the last count was taken: a
    // frame, or a few that came before the count.
    void WatchFrames(unsigned long window);
    int FramesDrawn();

private:
    struct Tree {
        unsigned long parent;
        std::vector<unsigned long> children;
    };
    Tree TreeOf(unsigned long window);
    // Starts the Damage extension's reports on the window, at one of its report levels.
    unsigned long WatchDamage(unsigned long window, int level);
    // Reads every event that has come and gives the number of Damage reports among them.
    int TakeDamageReports();
    unsigned KeyCodeOf(const std::string& key);
    // Waits for the server's answer to everything sent so far and throws if any of it failed.
    void ThrowOnError(const std::string& request);

    struct _XDisplay* display = nullptr;
    // Captures are read into memory shared with the server where it offers that: through the
    // socket, a picture of the screen took 40 ms of the server's and the tests' CPU.
    std::unique_ptr<CaptureMemory> captureMemory;
    std::vector<unsigned> pressed;
    int damageEventBase = -1;  // -1 until WatchDrawing or WatchFrames
    unsigned long frameDamage = 0;
    int framesDrawn = 0;
    int drawingReports = 0;
};

// Colours of the cast as the window shows them.
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlue{0, 136, 255};
inline constexpr Rgb kOrange{255, 145, 0};
inline constexpr Rgb kGreen{0, 247, 124};
inline constexpr Rgb kRed{255, 0, 0};

// Where the player is drawn in `image`; empty where it is not.
inline Bounds PlayerIn(const Image& image) { return BoundsOf(image, kBlue); }

// Holds the one key of W, A, S and D that takes the player towards what `shown` draws in
// `target` (the disc, the chaser), along the axis where it is further away, and lets go of
// `held`, the key held before, which becomes the one held now. Where either is not drawn,
// nothing changes.
void SteerToward(XClient& x, const Image& shown, Rgb target, std::string& held);
