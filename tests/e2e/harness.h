#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Pieces for driving the real zarvex binary in a private X server. Every wait takes a deadline,
// and every destructor cleans up what it started, on every path.

using Clock = std::chrono::steady_clock;

struct Deadline {
    Clock::time_point end;
    static Deadline In(std::chrono::milliseconds duration) { return {Clock::now() + duration}; }
    bool Passed() const { return Clock::now() >= end; }
};

void SleepFor(std::chrono::milliseconds duration);

// An Xvfb server of its own on a free display, never the user's. Its screen is larger than the
// game's window, since reading pixels of a window that sticks out of the screen fails.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& Display() const { return display; }

private:
    pid_t pid = -1;
    std::string display;
};

// Environment changes for the game: a value sets the variable, nothing unsets it.
using Environment = std::map<std::string, std::optional<std::string>>;

// A session bus address that nothing answers: the game's behaviour must not depend on whether
// the machine runs a D-Bus session.
inline constexpr const char* kUnreachableSessionBus = "unix:path=/nonexistent/zarvex-test-bus";

// The game's binary: $ZARVEX_BINARY if set, otherwise the one this build made.
std::string GameBinary();

// The real game as a child process, with its standard output and error captured. It runs with
// the dummy audio driver (no ALSA noise on stderr), an unreachable session bus, and the default
// action for every signal the game should die of.
class GameProcess {
public:
    enum class Stdout { Captured, Closed };
    // With Stdout::Closed the game starts with its standard output closed.
    GameProcess(const std::string& display, const Environment& changes = {}, Stdout stdoutMode = Stdout::Captured);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Waits until standard output contains `text`.
    bool WaitForOutput(const std::string& text, Deadline deadline);
    // Waits for the process to end and gives its wait status, or nothing at the deadline.
    std::optional<int> WaitForExit(Deadline deadline);
    void Signal(int signal) const;
    // Closes the reading end of the game's standard output, as a reader that went away does.
    void AbandonOutput();
    // Resident set size in KiB, from /proc.
    long ResidentKiB() const;
    // Whether the process has not ended yet; reaps it if it has.
    bool Running();

    const std::string& Output();
    const std::string& Errors();

private:
    void Pump(std::chrono::milliseconds wait);

    pid_t pid = -1;
    int outputPipe = -1;
    int errorPipe = -1;
    std::string output;
    std::string errors;
    std::optional<int> status;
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

// An X client of the test's own: finds the game's window, reads its pixels, presses keys with
// XTest and closes the window the way a window manager does. Every key it pressed is released
// when it goes, since XTest key state outlives its client.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // The first viewable top-level window with this title, or 0 at the deadline.
    unsigned long WaitForWindow(const std::string& title, Deadline deadline);
    std::string Title(unsigned long window);
    std::pair<int, int> Size(unsigned long window);
    Image Capture(unsigned long window);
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

    // Gives the window the keyboard focus (there is no window manager to do it).
    void Focus(unsigned long window);
    // Key names are X keysym names: "Return", "Escape", "w", "a", "s", "d", ...
    void Press(const std::string& key);
    void Release(const std::string& key);
    void Tap(const std::string& key);
    void ReleaseAll();
    // Sends WM_DELETE_WINDOW, as a window manager's close button does.
    void Close(unsigned long window);

private:
    unsigned KeyCodeOf(const std::string& key);

    struct _XDisplay* display = nullptr;
    std::vector<unsigned> pressed;
};

// Colours of the cast as the window shows them.
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kBlue{0, 136, 255};
inline constexpr Rgb kOrange{255, 145, 0};
inline constexpr Rgb kGreen{0, 247, 124};
inline constexpr Rgb kRed{255, 0, 0};
