#include "tests/e2e/harness.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace {

void Check(bool condition, const std::string& what) {
    if (!condition) throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A child starts with the default action for every signal and none blocked: a shell running
// the tests in the background may have left SIGINT and SIGQUIT ignored.
void ResetSignalsInChild() {
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void ApplyEnvironment(const Environment& changes) {
    for (const auto& [name, value] : changes) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

void DiscardOutputInChild() {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    close(quiet);
}

// Waits for `pid` until the deadline; gives its wait status if it ended.
std::optional<int> Reap(pid_t pid, Deadline deadline) {
    while (true) {
        int status = 0;
        const pid_t result = waitpid(pid, &status, WNOHANG);
        if (result == pid) return status;
        if (result < 0 || deadline.Passed()) return std::nullopt;
        SleepFor(std::chrono::milliseconds(5));
    }
}

// Starts `command` in a child prepared by `prepare`. A program that cannot be started is the
// caller's failure, by name ("xmessage: not found"), rather than a child that quietly exits 127
// and a window that never comes: the child reports exec's errno through a pipe that a successful
// exec closes.
pid_t Launch(const std::vector<std::string>& command, const std::function<void()>& prepare) {
    std::vector<char*> arguments;
    for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    int execFailure[2];
    Check(pipe2(execFailure, O_CLOEXEC) == 0, "pipe");
    const pid_t pid = fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
        close(execFailure[0]);
        ResetSignalsInChild();
        prepare();
        execvp(arguments[0], arguments.data());
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(execFailure[1], &error, sizeof error);
        _exit(127);
    }
    close(execFailure[1]);
    int error = 0;
    ssize_t count = 0;
    do {
        count = read(execFailure[0], &error, sizeof error);
    } while (count < 0 && errno == EINTR);
    close(execFailure[0]);
    if (count == sizeof error) {
        waitpid(pid, nullptr, 0);
        throw std::runtime_error(command[0] + ": " + (error == ENOENT ? "not found" : std::strerror(error)));
    }
    return pid;
}

// The last few lines a program wrote to `file`, joined into one, without Xorg's "(EE)" marks.
std::string LastWords(std::FILE* file) {
    std::rewind(file);
    std::vector<std::string> lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
        std::string line = buffer;
        for (size_t mark = line.find("(EE)"); mark != std::string::npos; mark = line.find("(EE)")) line.erase(mark, 4);
        line.erase(0, line.find_first_not_of(" \t\n"));
        line.erase(line.find_last_not_of(" \t\n") + 1);
        if (!line.empty()) lines.push_back(line);
    }
    std::string words;
    for (size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) {
        words += (words.empty() ? "" : " ") + lines[i];
    }
    return words;
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    if (!Reap(pid, Deadline::In(std::chrono::seconds(3)))) {
        kill(pid, SIGKILL);
        Reap(pid, Deadline::In(std::chrono::seconds(3)));
    }
}

}  // namespace

void SleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

namespace {

// A file that is gone once closed, written at its end whatever the reader's offset: the child
// that writes and the parent that reads share one open file.
std::FILE* FileForWords() {
    std::FILE* file = std::tmpfile();
    Check(file != nullptr, "tmpfile");
    fcntl(fileno(file), F_SETFL, fcntl(fileno(file), F_GETFL) | O_APPEND);
    return file;
}

}  // namespace

HelperProcess::HelperProcess(const std::vector<std::string>& command, const Environment& changes)
    : said(FileForWords()) {
    try {
        pid = Launch(command, [&] {
            dup2(fileno(said), STDOUT_FILENO);
            dup2(fileno(said), STDERR_FILENO);
            ApplyEnvironment(changes);
        });
    } catch (...) {
        std::fclose(said);
        throw;
    }
}

HelperProcess::~HelperProcess() {
    if (!ended) Stop(pid);
    std::fclose(said);
}

std::string HelperProcess::LastWords() const { return ::LastWords(said); }

namespace {

// What a helper said last, for a report on it.
std::string SaidBy(const HelperProcess& helper) {
    const std::string words = helper.LastWords();
    return words.empty() ? "" : " (it said: " + words + ")";
}

}  // namespace

bool HelperProcess::Running() {
    if (!ended) ended = Reap(pid, Deadline::In(std::chrono::milliseconds(0))).has_value();
    return !ended;
}

void HelperProcess::Kill() {
    if (ended) return;
    kill(pid, SIGKILL);
    ended = Reap(pid, Deadline::In(std::chrono::seconds(5))).has_value();
}

void HelperProcess::Pause() {
    if (!ended) kill(pid, SIGSTOP);
}

void HelperProcess::Resume() {
    if (!ended) kill(pid, SIGCONT);
}

namespace {

// The X display numbers the test servers take, well above the first 33: that is all a wlroots
// compositor such as labwc tries for its XWayland, and it does not start without one. The low
// numbers that Xvfb would take by itself are left for the compositors' XWayland servers. The
// numbers are shared with every X server on the machine, a chroot's too, through the abstract
// sockets that servers listen on. The display probe's cases take numbers above these.
constexpr int kFirstTestDisplay = 1000;
constexpr int kLastTestDisplay = 29999;

// One Xvfb on `display`, whose number it writes once it accepts connections; its words go to
// `errors`. Gives whether it started, and ends it where it did not.
bool StartXvfb(pid_t& pid, int display, const std::string& screen, std::FILE* errors, std::string& number) {
    int displayPipe[2];
    Check(pipe(displayPipe) == 0, "pipe");
    const std::string fd = std::to_string(displayPipe[1]);
    try {
        pid = Launch({"Xvfb", ":" + std::to_string(display), "-displayfd", fd, "-screen", "0", screen, "-nolisten",
                      "tcp", "-noreset"},
                     [&] {
                         close(displayPipe[0]);
                         DiscardOutputInChild();
                         dup2(fileno(errors), STDERR_FILENO);
                     });
    } catch (...) {
        close(displayPipe[0]);
        close(displayPipe[1]);
        throw;
    }
    close(displayPipe[1]);
    number.clear();
    const Deadline deadline = Deadline::In(std::chrono::seconds(15));
    while (number.find('\n') == std::string::npos && !deadline.Passed()) {
        pollfd readable{displayPipe[0], POLLIN, 0};
        if (poll(&readable, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t count = read(displayPipe[0], buffer, sizeof buffer);
        if (count <= 0) break;
        number.append(buffer, size_t(count));
    }
    close(displayPipe[0]);
    if (number.find('\n') != std::string::npos) return true;
    Stop(pid);
    pid = -1;
    return false;
}

// Whether Xvfb's last words say that another server has the display.
bool DisplayTaken(const std::string& words) {
    return words.find("already active") != std::string::npos ||
           words.find("Cannot establish any listening sockets") != std::string::npos;
}

}  // namespace

XServer::XServer(const std::string& screen) {
    // What Xvfb says goes to a file of its own, for the report when it does not start.
    std::FILE* errors = FileForWords();
    std::random_device seed;
    std::mt19937 numbers(seed());
    std::uniform_int_distribution<int> displays(kFirstTestDisplay, kLastTestDisplay);
    std::string number;
    std::string words;
    try {
        // Another server may hold the number drawn: another is drawn.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (StartXvfb(pid, displays(numbers), screen, errors, number)) break;
            words = LastWords(errors);
            if (!DisplayTaken(words)) break;
            Check(ftruncate(fileno(errors), 0) == 0, "ftruncate");
        }
    } catch (...) {
        std::fclose(errors);
        throw;
    }
    std::fclose(errors);
    if (pid < 0) throw std::runtime_error("Xvfb did not start" + (words.empty() ? "" : ": " + words));
    display = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer() {
    if (pid > 0) Stop(pid);
}

void XServer::Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    Reap(pid, Deadline::In(std::chrono::seconds(5)));
    pid = -1;
}

SessionBus::SessionBus(const std::string& folder, Deadline deadline)
    : address("unix:path=" + folder + "/bus"),
      daemon({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address}, Environment{}) {
    WaitForSocket(folder + "/bus", daemon, deadline, "the session bus");
}

size_t CountIn(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

TemporaryFolder::TemporaryFolder() {
    // mkdtemp makes the folder with mode 0700, as a Wayland runtime folder must have.
    std::string pattern = (std::filesystem::temp_directory_path() / "zarvex-test-XXXXXX").string();
    Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    path = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

WindowManager::WindowManager(const std::string& display)
    : openbox({"openbox", "--sm-disable"},
              {{"DISPLAY", display}, {"HOME", home.Path()}, {"XDG_CONFIG_HOME", home.Path() + "/config"}}) {
    XClient x(display);
    const Deadline deadline = Deadline::In(std::chrono::seconds(10));
    while (!x.HasWindowManager()) {
        if (!openbox.Running() || deadline.Passed()) throw std::runtime_error("openbox did not start");
        SleepFor(std::chrono::milliseconds(20));
    }
    // It announces itself before it manages windows, and a window mapped in between is never
    // shown: its map request is lost. A window it has framed shows that it is ready.
    WaitForAFramedWindow(x, deadline);
    // The server's first XTest key switches the core keyboard to XTest's device, and Openbox
    // answers the keyboard mapping notice that follows by letting go of every key binding and
    // grabbing them again: an Alt+F4 pressed in between goes to the focused window instead. So
    // the first XTest key is pressed now, and a window framed after it shows that Openbox has
    // handled the notice.
    x.Tap("Shift_L");
    WaitForAFramedWindow(x, deadline);
}

void WindowManager::WaitForAFramedWindow(XClient& x, Deadline deadline) {
    while (true) {
        const unsigned long probe = x.MapWindow();
        const Deadline framed = Deadline::In(std::chrono::milliseconds(300));
        while (x.Parent(probe) == x.Root() && !framed.Passed()) SleepFor(std::chrono::milliseconds(10));
        const bool ready = x.Parent(probe) != x.Root();
        x.DestroyWindow(probe);
        if (ready) return;
        if (!openbox.Running() || deadline.Passed()) throw std::runtime_error("openbox does not manage windows");
    }
}

void WaitForSocket(const std::string& path, HelperProcess& owner, Deadline deadline, const std::string& name) {
    struct stat socketStatus {};
    while (stat(path.c_str(), &socketStatus) != 0) {
        if (!owner.Running() || deadline.Passed()) throw std::runtime_error(name + " did not start" + SaidBy(owner));
        SleepFor(std::chrono::milliseconds(20));
    }
}

namespace {

// The X display that a process listens on for its XWayland: the lowest-numbered one whose lock
// file, which the compositor writes before it starts XWayland, holds its process ID. Mutter
// keeps a second, higher display for its own services.
std::string XwaylandDisplayOf(pid_t compositor) {
    std::optional<int> lowest;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp")) {
        int number = -1;
        const std::string name = entry.path().filename().string();
        if (std::sscanf(name.c_str(), ".X%d-lock", &number) != 1 || name != ".X" + std::to_string(number) + "-lock") {
            continue;
        }
        std::FILE* lock = std::fopen(entry.path().c_str(), "r");
        if (lock == nullptr) continue;
        long owner = 0;
        const bool read = std::fscanf(lock, "%ld", &owner) == 1;
        std::fclose(lock);
        if (read && owner == compositor && (!lowest || number < *lowest)) lowest = number;
    }
    return lowest ? ":" + std::to_string(*lowest) : "";
}

// Mutter writes the Xauthority file for its XWayland into the runtime folder.
std::optional<std::string> XauthorityIn(const std::string& runtime) {
    for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
        if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth.")) return entry.path().string();
    }
    return std::nullopt;
}

}  // namespace

namespace {

std::string ProgramOf(Compositor::Kind kind) {
    switch (kind) {
        case Compositor::Kind::Weston:
            return "weston";
        case Compositor::Kind::Mutter:
            return "mutter";
        case Compositor::Kind::Labwc:
            return "labwc";
    }
    return "";
}

}  // namespace

std::string OutputOf(const std::vector<std::string>& command, const Environment& changes) {
    int outputEnds[2];
    Check(pipe2(outputEnds, O_CLOEXEC) == 0, "pipe");
    const pid_t pid = Launch(command, [&] {
        DiscardOutputInChild();
        dup2(outputEnds[1], STDOUT_FILENO);
        ApplyEnvironment(changes);
    });
    close(outputEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(outputEnds[0], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
        if (count > 0) output.append(buffer, size_t(count));
    }
    close(outputEnds[0]);
    Reap(pid, Deadline::In(std::chrono::seconds(10)));
    return output;
}

namespace {

// Mutter up to 49 shows its desktop in a window of its own on the X server (--nested). Mutter
// 50 has no nested mode: its development kit runs it headless on a virtual monitor and shows
// that monitor in the window of a viewer, mutter-devkit, which hands the window's input on to
// it. Either way, the desktop is in a window on the test's X server.
bool MutterNests() {
    static const bool nests = OutputOf({"mutter", "--help"}).find("--nested") != std::string::npos;
    return nests;
}

// Weston on X11 draws with GL by default, which is Mesa's software GL on a machine without a GPU:
// its cases took three times the CPU that they take with the pixman renderer, for the same
// pictures. Weston 14 and later name the choice --renderer, and keep --use-pixman as an old name.
const char* WestonPixmanRenderer() {
    static const bool named = OutputOf({"weston", "--help"}).find("--renderer=") != std::string::npos;
    return named ? "--renderer=pixman" : "--use-pixman";
}

}  // namespace

namespace {

// The first output a Wayland compositor announces at `socket`, as its clients see it: its mode's
// size in pixels, and its scale; 0 by 0 at scale 0 where it cannot be asked.
struct AnnouncedOutput {
    wl_output* output = nullptr;
    std::pair<int, int> size{0, 0};
    int scale = 0;
};
AnnouncedOutput WaylandOutputOf(const std::string& runtime, const std::string& socket) {
    AnnouncedOutput found;
    wl_display* display = wl_display_connect((runtime + "/" + socket).c_str());
    if (display == nullptr) return found;
    static const wl_output_listener outputListener = {
        [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
        [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
            if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) static_cast<AnnouncedOutput*>(data)->size = {width, height};
        },
        [](void*, wl_output*) {},
        [](void* data, wl_output*, int32_t scale) { static_cast<AnnouncedOutput*>(data)->scale = scale; },
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
        [](void*, wl_output*, const char*) {},
        [](void*, wl_output*, const char*) {},
#endif
    };
    static const wl_registry_listener registryListener = {
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            auto* into = static_cast<AnnouncedOutput*>(data);
            if (into->output != nullptr || std::strcmp(interface, wl_output_interface.name) != 0) return;
            into->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
            wl_output_add_listener(into->output, &outputListener, into);
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &found);
    // One round trip binds the output, the next brings its modes.
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    if (found.output != nullptr) wl_output_destroy(found.output);
    found.output = nullptr;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return found;
}
std::pair<int, int> WaylandOutputSize(const std::string& runtime, const std::string& socket) {
    return WaylandOutputOf(runtime, socket).size;
}
int WaylandOutputScale(const std::string& runtime, const std::string& socket) {
    return WaylandOutputOf(runtime, socket).scale;
}

// The X window titled `title` that a compositor shows an output in, once it has opened it.
unsigned long WaitForOutputWindow(XClient& x, const std::string& title, HelperProcess& compositor,
                                  const Deadline& deadline, const std::string& name) {
    unsigned long window = 0;
    while ((window = x.WaitForWindow(title, Deadline::In(std::chrono::milliseconds(0)))) == 0) {
        if (!compositor.Running() || deadline.Passed()) {
            throw std::runtime_error(name + " shows no window \"" + title + "\"" + SaidBy(compositor));
        }
        SleepFor(std::chrono::milliseconds(20));
    }
    return window;
}

// Waits for the desktop in an output's window: a compositor's shell is a client of its own, and
// windows it has not yet seen are not placed.
void WaitForTheDesktop(XClient& x, unsigned long window, HelperProcess& compositor, const Deadline& deadline,
                       const std::string& name) {
    const auto drawn = [](const Image& shown) { return !(shown.At(shown.width / 2, shown.height / 2) == kBlack); };
    if (!drawn(x.CaptureUntil(window, drawn, deadline))) {
        throw std::runtime_error(name + " shows no desktop" + SaidBy(compositor));
    }
}

// Weston's X11 backend takes the pointer as on its output once the pointer enters the output's
// window. Xvfb's pointer starts in the middle of the screen, under the window as it is mapped, and
// Weston may miss that: it then hands clients no pointer events and draws its cursor in the
// output's corner. So the pointer leaves for the screen's far corner, outside the outputs, and
// comes back to (`toX`, `toY`).
void BringThePointerBackOnto(XClient& x, int toX, int toY) {
    const auto [screenWidth, screenHeight] = x.Size(x.Root());
    x.MovePointer(screenWidth - 1, screenHeight - 1);
    x.MovePointer(toX, toY);
}

}  // namespace

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool Compositor::Installed(Kind kind) { return OnPath(ProgramOf(kind)); }

void PrintTo(Compositor::Kind kind, std::ostream* out) {
    std::string name = ProgramOf(kind);
    name[0] = char(std::toupper(static_cast<unsigned char>(name[0])));
    *out << name;
}

bool Compositor::SetsItsOutput(Kind kind) { return kind != Kind::Mutter || MutterNests(); }

Compositor::Compositor(const std::string& display, Kind kind, Xwayland xwayland, CompositorOutput output)
    : socket("zarvex-test") {
    // Weston draws a 3200 by 1800 output and its desktop in software: a whole case at that size
    // took 3 s alone and 23 s beside 69 others on fifteen cores, and in CI its desktop once took
    // more than 20 s. The deadline is there for a compositor that never starts.
    const Deadline deadline = Deadline::In(std::chrono::seconds(60));
    const std::string name = ProgramOf(kind);
    if (!SetsItsOutput(kind) && output != CompositorOutput{}) {
        throw std::runtime_error(name + " cannot be given that output here");
    }
    const int pixelsWide = output.width * output.scale;
    const int pixelsHigh = output.height * output.scale;
    if (kind == Kind::Labwc) {
        // wlroots takes the first free name in the runtime folder, which is the compositor's own.
        socket = "wayland-0";
        std::vector<std::string> command{"labwc"};
        // labwc always listens for X clients, and starts XWayland for the first one.
        Environment environment{{"DISPLAY", display},
                                {"XDG_RUNTIME_DIR", runtime.Path()},
                                // Its defaults, and no configuration of the user's.
                                {"XDG_CONFIG_HOME", runtime.Path()},
                                {"WLR_BACKENDS", "x11"},
                                // No GPU here; and one output window.
                                {"WLR_RENDERER", "pixman"},
                                {"WLR_X11_OUTPUTS", "1"},
                                {"WAYLAND_DISPLAY", std::nullopt}};
        server.emplace(command, environment);
    } else if (kind == Kind::Weston) {
        std::vector<std::string> command{"weston",
                                         "--backend=x11-backend.so",
                                         WestonPixmanRenderer(),
                                         "--socket=" + socket,
                                         "--width=" + std::to_string(output.width),
                                         "--height=" + std::to_string(output.height),
                                         "--scale=" + std::to_string(output.scale),
                                         // Without this the desktop shell locks the screen after five minutes.
                                         "--idle-time=0",
                                         // The quiet desktop of the tests, not the user's.
                                         "--config=" ZARVEX_WESTON_INI};
        if (xwayland == Xwayland::On) command.push_back("--xwayland");
        server.emplace(command,
                       Environment{{"DISPLAY", display},
                                   {"XDG_RUNTIME_DIR", runtime.Path()},
                                   {"WAYLAND_DISPLAY", std::nullopt}});
    } else {
        sessionBus.emplace(runtime.Path(), deadline);
        Environment environment{{"DISPLAY", display},
                                {"XDG_RUNTIME_DIR", runtime.Path()},
                                // Its settings and caches go to the private folder, not the user's.
                                {"HOME", runtime.Path()},
                                {"XDG_CONFIG_HOME", runtime.Path()},
                                {"DBUS_SESSION_BUS_ADDRESS", sessionBus->Address()},
                                {"WAYLAND_DISPLAY", std::nullopt}};
        std::vector<std::string> command{"mutter", "--wayland", "--wayland-display", socket};
        if (MutterNests()) {
            command.push_back("--nested");
            environment.emplace("MUTTER_DEBUG_DUMMY_MODE_SPECS",
                                std::to_string(pixelsWide) + "x" + std::to_string(pixelsHigh));
            environment.emplace("MUTTER_DEBUG_DUMMY_MONITOR_SCALES", std::to_string(output.scale));
        } else {
            // The development kit's viewer shows the headless monitor through mutter's screen
            // cast, which needs PipeWire and its session manager to link the stream.
            mediaServer.emplace(std::vector<std::string>{"pipewire"}, environment);
            WaitForSocket(runtime.Path() + "/pipewire-0", *mediaServer, deadline, "pipewire");
            sessionManager.emplace(std::vector<std::string>{"wireplumber"}, environment);
            command.push_back("--devkit");
        }
        if (xwayland == Xwayland::Off) command.push_back("--no-x11");
        server.emplace(command, environment);
    }
    WaitForSocket(runtime.Path() + "/" + socket, *server, deadline, name);
    XClient x(display);
    if (kind == Kind::Labwc) {
        // wlroots's output window has no title here; it is the only window on the server.
        while (x.Children(x.Root()).empty()) {
            if (!server->Running() || deadline.Passed()) {
                throw std::runtime_error(name + " shows no output window" + SaidBy(*server));
            }
            SleepFor(std::chrono::milliseconds(20));
        }
        outputWindow = x.Children(x.Root()).front();
        // wlroots opens its output at 1024 by 768, and follows the window's size: a client that
        // came before it has would take the screen for the smaller one.
        x.Resize(outputWindow, pixelsWide, pixelsHigh);
        while (WaylandOutputSize(runtime.Path(), socket) != std::make_pair(pixelsWide, pixelsHigh)) {
            if (!server->Running() || deadline.Passed()) {
                throw std::runtime_error(name + " kept its output's size" + SaidBy(*server));
            }
            SleepFor(std::chrono::milliseconds(20));
        }
        if (output.scale != 1) {
            // labwc leaves its outputs' configuration to a client of wlroots's output management.
            HelperProcess scaling({"wlr-randr", "--output", "X11-1", "--scale", std::to_string(output.scale)},
                                  ClientEnvironment());
            while (WaylandOutputScale(runtime.Path(), socket) != output.scale) {
                if (!server->Running() || deadline.Passed()) {
                    throw std::runtime_error(name + " kept its output's scale" + SaidBy(*server));
                }
                SleepFor(std::chrono::milliseconds(20));
            }
        }
        if (xwayland == Xwayland::On) xwaylandDisplay = XwaylandDisplayOf(server->Pid());
        if (xwayland == Xwayland::On && xwaylandDisplay.empty()) {
            throw std::runtime_error(name + " listens on no X display for XWayland" + SaidBy(*server));
        }
        return;
    }
    const std::string outputTitle = kind == Kind::Weston ? "Weston Compositor - screen0"
                                    : MutterNests()      ? "mutter"
                                                         : "Mutter Development Kit";
    outputWindow = WaitForOutputWindow(x, outputTitle, *server, deadline, name);
    WaitForTheDesktop(x, outputWindow, *server, deadline, name);
    if (kind == Kind::Weston) {
        // Where the output covers the whole screen, the pointer has nowhere to leave it for.
        const auto [screenWidth, screenHeight] = x.Size(x.Root());
        if (screenWidth > pixelsWide || screenHeight > pixelsHigh) {
            BringThePointerBackOnto(x, pixelsWide / 2, pixelsHigh / 2);
        }
    }
    if (kind == Kind::Mutter && !MutterNests()) {
        // The development kit's viewer opens on a 1280 by 800 monitor, which follows the viewer's
        // size once it shows: its frame and header bar take 10 pixels across and 56 down. Near
        // the lower right corner of a 1600 by 900 monitor, the desktop shows once it has.
        constexpr int kWidth = 1600 + 10;
        constexpr int kHeight = 900 + 56;
        x.Resize(outputWindow, kWidth, kHeight);
        const auto resized = [](const Image& shown) {
            return shown.width == kWidth && shown.height == kHeight && !(shown.At(kWidth - 20, kHeight - 20) == kBlack);
        };
        if (!resized(x.CaptureUntil(outputWindow, resized, deadline))) {
            throw std::runtime_error(name + " did not follow its viewer's new size" + SaidBy(*server));
        }
    }
    if (xwayland == Xwayland::On) {
        // Both listen for X clients before they show the desktop.
        xwaylandDisplay = XwaylandDisplayOf(server->Pid());
        if (xwaylandDisplay.empty()) {
            throw std::runtime_error(name + " listens on no X display for XWayland" + SaidBy(*server));
        }
    }
}

Compositor::Compositor(const std::string& display, CompositorOutput first, CompositorOutput second)
    : socket("zarvex-test") {
    const Deadline deadline = Deadline::In(std::chrono::seconds(60));
    // The tests' quiet desktop, and a section for each output, which Weston's X11 backend names
    // X1, X2 and so on; an output's mode is the size its clients see.
    const std::string config = runtime.Path() + "/weston.ini";
    {
        std::ifstream quiet(ZARVEX_WESTON_INI);
        std::ofstream written(config);
        written << quiet.rdbuf();
        int number = 0;
        for (const CompositorOutput& output : {first, second}) {
            written << "\n[output]\nname=X" << ++number << "\nmode=" << output.width << "x" << output.height
                    << "\nscale=" << output.scale << "\n";
        }
    }
    server.emplace(std::vector<std::string>{"weston", "--backend=x11-backend.so", WestonPixmanRenderer(),
                                            "--socket=" + socket, "--output-count=2", "--idle-time=0",
                                            "--config=" + config},
                   Environment{{"DISPLAY", display},
                               {"XDG_RUNTIME_DIR", runtime.Path()},
                               {"WAYLAND_DISPLAY", std::nullopt}});
    WaitForSocket(runtime.Path() + "/" + socket, *server, deadline, "weston");
    XClient x(display);
    outputWindow = WaitForOutputWindow(x, "Weston Compositor - X1", *server, deadline, "weston");
    secondOutputWindow = WaitForOutputWindow(x, "Weston Compositor - X2", *server, deadline, "weston");
    // Both open at the screen's top left corner.
    x.Move(secondOutputWindow, first.width * first.scale, 0);
    WaitForTheDesktop(x, outputWindow, *server, deadline, "weston");
    WaitForTheDesktop(x, secondOutputWindow, *server, deadline, "weston");
    BringThePointerBackOnto(x, first.width * first.scale / 2, first.height * first.scale / 2);
}

Environment Compositor::ClientEnvironment() const {
    return {{"XDG_RUNTIME_DIR", runtime.Path()}, {"WAYLAND_DISPLAY", socket}};
}

Environment Compositor::XwaylandClientEnvironment() const {
    Environment environment = ClientEnvironment();
    environment.emplace("DISPLAY", xwaylandDisplay);
    environment.emplace("XAUTHORITY", XauthorityIn(runtime.Path()));
    return environment;
}

void Compositor::Kill() { server->Kill(); }

void AddSanitizerOption(Environment& changes, const std::string& variable, const std::string& option) {
    const char* options = std::getenv(variable.c_str());
    changes.emplace(variable, options != nullptr ? options : "");
    changes[variable] = changes[variable].value_or("") + " " + option;
}

void AddAddressSanitizerOption(Environment& changes, const std::string& option) {
    AddSanitizerOption(changes, "ASAN_OPTIONS", option);
}

Environment PreloadInTheGame(const std::string& library) {
    Environment changes{{"LD_PRELOAD", library}};
#if defined(ZARVEX_BUILT_WITH_ADDRESS_SANITIZER)
    // The helper comes before AddressSanitizer's runtime in the list of libraries.
    AddAddressSanitizerOption(changes, "verify_asan_link_order=0");
#endif
    return changes;
}

std::string GameBinary() {
    const char* chosen = std::getenv("ZARVEX_BINARY");
    return chosen != nullptr && *chosen != '\0' ? chosen : ZARVEX_BUILT_BINARY;
}

GameProcess::GameProcess(const std::string& display, const Environment& changes, Stdout stdoutMode,
                         const std::vector<std::string>& arguments) {
    int outputEnds[2];
    int errorEnds[2];
    Check(pipe2(outputEnds, O_CLOEXEC) == 0 && pipe2(errorEnds, O_CLOEXEC) == 0, "pipe");
    std::vector<std::string> command{GameBinary()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    pid = Launch(command, [&] {
        dup2(outputEnds[1], STDOUT_FILENO);
        dup2(errorEnds[1], STDERR_FILENO);
        if (stdoutMode == Stdout::Closed) close(STDOUT_FILENO);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", kUnreachableSessionBus, 1);
        setenv("XDG_STATE_HOME", state.Path().c_str(), 1);
        // Never the user's compositor.
        unsetenv("WAYLAND_DISPLAY");
        ApplyEnvironment(changes);
    });
    close(outputEnds[1]);
    close(errorEnds[1]);
    outputPipe = outputEnds[0];
    errorPipe = errorEnds[0];
    drainer = std::thread([this] { Drain(); });
}

GameProcess::~GameProcess() {
    if (!status) {
        kill(pid, SIGKILL);
        Reap(pid, Deadline::In(std::chrono::seconds(5)));
    }
    stopDraining = true;
    if (drainer.joinable()) drainer.join();
}

void GameProcess::Drain() {
    std::optional<Deadline> afterExit;
    while (!stopDraining) {
        if (abandonOutput && outputPipe >= 0) {
            const std::lock_guard lock(captured);
            close(outputPipe);
            outputPipe = -1;
        }
        if (outputPipe < 0 && errorPipe < 0) return;
        // After the end, whatever is still in the pipes was written before it. A pipe whose
        // writing end something else inherited never reports its end, hence the deadline.
        if (exited && !afterExit) afterExit = Deadline::In(std::chrono::seconds(5));
        if (afterExit && afterExit->Passed()) break;

        pollfd pipes[2] = {{outputPipe, POLLIN, 0}, {errorPipe, POLLIN, 0}};
        if (poll(pipes, 2, 10) <= 0) continue;
        int* const ends[2] = {&outputPipe, &errorPipe};
        std::string* const sinks[2] = {&output, &errors};
        for (int i = 0; i < 2; ++i) {
            if (pipes[i].fd < 0 || (pipes[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            char buffer[65536];
            const ssize_t count = read(pipes[i].fd, buffer, sizeof buffer);
            const std::lock_guard lock(captured);
            if (count > 0) {
                sinks[i]->append(buffer, size_t(count));
            } else if (count == 0 || errno != EINTR) {
                close(*ends[i]);
                *ends[i] = -1;
            }
        }
    }
    const std::lock_guard lock(captured);
    for (int* end : {&outputPipe, &errorPipe}) {
        if (*end >= 0) close(*end);
        *end = -1;
    }
}

bool GameProcess::WaitForOutput(const std::string& text, Deadline deadline) {
    while (Output().find(text) == std::string::npos) {
        if (deadline.Passed()) return false;
        SleepFor(std::chrono::milliseconds(10));
    }
    return true;
}

std::optional<int> GameProcess::WaitForExit(Deadline deadline) {
    while (!status) {
        status = Reap(pid, Deadline::In(std::chrono::milliseconds(0)));
        if (!status && deadline.Passed()) return std::nullopt;
        if (!status) SleepFor(std::chrono::milliseconds(5));
    }
    exited = true;
    if (drainer.joinable()) drainer.join();
    return status;
}

// Once reaped, its number may already name another process.
void GameProcess::Signal(int signal) const {
    if (!status) kill(pid, signal);
}

bool GameProcess::Running() {
    if (!status) status = Reap(pid, Deadline::In(std::chrono::milliseconds(0)));
    return !status;
}

void GameProcess::AbandonOutput() {
    abandonOutput = true;
    while (true) {
        {
            const std::lock_guard lock(captured);
            if (outputPipe < 0) return;
        }
        SleepFor(std::chrono::milliseconds(5));
    }
}

long GameProcess::ResidentKiB() const {
    FILE* procStatus = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (procStatus == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, procStatus) != nullptr) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    }
    fclose(procStatus);
    return kib;
}

std::string GameProcess::MemoryMaps() const {
    std::FILE* maps = std::fopen(("/proc/" + std::to_string(pid) + "/maps").c_str(), "r");
    if (maps == nullptr) return "";
    std::string listed;
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, maps)) > 0) listed.append(buffer, count);
    std::fclose(maps);
    return listed;
}

long GameProcess::ResidentKiBOf(const std::string& name) const {
    std::FILE* smaps = std::fopen(("/proc/" + std::to_string(pid) + "/smaps").c_str(), "r");
    if (smaps == nullptr) return -1;
    char line[512];
    bool inNamed = false;
    long kib = 0;
    while (std::fgets(line, sizeof line, smaps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        long value = 0;
        // A mapping's first line starts with its address range; the lines after it are its fields.
        if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2) {
            inNamed = std::strstr(line, name.c_str()) != nullptr;
        } else if (inNamed && std::sscanf(line, "Rss: %ld kB", &value) == 1) {
            kib += value;
        }
    }
    std::fclose(smaps);
    return kib;
}

std::string GameProcess::Stacks() const {
    if (!OnPath("eu-stack")) return "(no eu-stack here to read them)";
    // Symbols come from the installed libraries: asking a debuginfod server would wait for the network.
    return OutputOf({"eu-stack", "-m", "-p", std::to_string(pid)}, {{"DEBUGINFOD_URLS", std::nullopt}});
}

std::string GameProcess::Output() const {
    const std::lock_guard lock(captured);
    return output;
}

std::string GameProcess::Errors() const {
    const std::lock_guard lock(captured);
    return errors;
}

bool HasSanitizerReport(const std::string& errors) {
    for (const char* marker : {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                               "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer"}) {
        if (errors.find(marker) != std::string::npos) return true;
    }
    return false;
}

void SteerToward(XClient& x, const Image& shown, Rgb target, std::string& held) {
    const Bounds player = BoundsOf(shown, kBlue);
    const Bounds toward = BoundsOf(shown, target);
    if (player.Empty() || toward.Empty()) return;
    // Twice the distance between the centres, on each axis.
    const int across = (toward.left + toward.right) - (player.left + player.right);
    const int down = (toward.top + toward.bottom) - (player.top + player.bottom);
    const std::string key = std::abs(across) > std::abs(down) ? (across > 0 ? "d" : "a") : (down > 0 ? "s" : "w");
    if (key == held) return;
    if (!held.empty()) x.Release(held);
    x.Press(key);
    held = key;
}

Bounds BoundsOf(const Image& image, Rgb color) {
    Bounds bounds{image.width, image.height, -1, -1, 0};
    for (int y = 0; y < image.height; ++y) {
        const Rgb* row = image.pixels.data() + size_t(y) * size_t(image.width);
        for (int x = 0; x < image.width; ++x) {
            if (!(row[x] == color)) continue;
            bounds.left = std::min(bounds.left, x);
            bounds.top = std::min(bounds.top, y);
            bounds.right = std::max(bounds.right, x);
            bounds.bottom = std::max(bounds.bottom, y);
            ++bounds.count;
        }
    }
    return bounds;
}

Bounds SquareOf(const Image& image, Rgb color, int side, Rgb disc) {
    const Bounds shown = BoundsOf(image, color);
    if (shown.Empty() || shown.right - shown.left >= side || shown.bottom - shown.top >= side) return {};
    const auto fits = [&](int left, int top) {
        if (left < 0 || top < 0 || left + side > image.width || top + side > image.height) return false;
        int inside = 0;
        for (int y = top; y < top + side; ++y) {
            for (int x = left; x < left + side; ++x) {
                const Rgb pixel = image.At(x, y);
                if (pixel == color) {
                    ++inside;
                } else if (!(pixel == disc)) {
                    return false;
                }
            }
        }
        return inside == shown.count;
    };
    for (int top = shown.bottom - side + 1; top <= shown.top; ++top) {
        for (int left = shown.right - side + 1; left <= shown.left; ++left) {
            if (fits(left, top)) return {left, top, left + side - 1, top + side - 1, side * side};
        }
    }
    return {};
}

namespace {

// Xlib's own handler ends the process on any protocol error. Errors are recorded instead, per
// connection, for the request that made them to find. The handler is process-wide, the record
// is not.
std::mutex recordedErrorsMutex;
std::map<Display*, std::string> recordedErrors;

int RecordError(Display* display, XErrorEvent* error) {
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    const std::lock_guard lock(recordedErrorsMutex);
    std::string& recorded = recordedErrors[display];
    if (recorded.empty()) {
        recorded = std::string(text) + " (request " + std::to_string(error->request_code) + ", resource " +
                   std::to_string(error->resourceid) + ")";
    }
    return 0;
}

// Waits for the server's answer to everything sent so far; gives and forgets the first error.
std::optional<std::string> TakeError(Display* display) {
    XSync(display, False);
    const std::lock_guard lock(recordedErrorsMutex);
    const auto found = recordedErrors.find(display);
    if (found == recordedErrors.end() || found->second.empty()) return std::nullopt;
    std::string error = std::move(found->second);
    found->second.clear();
    return error;
}

XWindowAttributes AttributesOf(Display* display, unsigned long window) {
    XWindowAttributes attributes;
    const bool described = XGetWindowAttributes(display, window, &attributes) != 0;
    if (const auto error = TakeError(display)) throw XRequestFailed("XGetWindowAttributes failed: " + *error);
    if (!described) throw XRequestFailed("XGetWindowAttributes failed");
    return attributes;
}

}  // namespace

// A segment of memory that the X server writes captures into (MIT-SHM), grown to the largest
// capture yet. Where the server does not offer it, or cannot attach it (it runs on another
// machine, or in another IPC namespace), Read gives nothing and captures go through the socket.
class CaptureMemory {
public:
    explicit CaptureMemory(Display* connection)
        : display(connection), usable(XShmQueryExtension(connection) == True) {}
    // The server lets go of the segment itself as the connection closes.
    ~CaptureMemory() {
        if (reserved > 0) shmdt(segment.shmaddr);
    }
    CaptureMemory(const CaptureMemory&) = delete;
    CaptureMemory& operator=(const CaptureMemory&) = delete;

    // The window's contents, or null where shared memory cannot be had. Throws XRequestFailed
    // where the server refuses the read.
    XImage* Read(unsigned long window, const XWindowAttributes& attributes) {
        if (!usable) return nullptr;
        XImage* image = XShmCreateImage(display, attributes.visual, unsigned(attributes.depth), ZPixmap, nullptr,
                                        &segment, unsigned(attributes.width), unsigned(attributes.height));
        if (image == nullptr) return nullptr;
        if (!Reserve(size_t(image->bytes_per_line) * size_t(image->height))) {
            XDestroyImage(image);
            return nullptr;
        }
        image->data = segment.shmaddr;
        const bool read = XShmGetImage(display, window, image, 0, 0, AllPlanes) != 0;
        const auto error = TakeError(display);
        if (error || !read) {
            image->data = nullptr;
            XDestroyImage(image);
            throw XRequestFailed("XShmGetImage failed" + (error ? ": " + *error : std::string()));
        }
        return image;
    }

private:
    bool Reserve(size_t bytes) {
        if (bytes <= reserved) return true;
        if (reserved > 0) {
            XShmDetach(display, &segment);
            shmdt(segment.shmaddr);
            reserved = 0;
        }
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        void* const address = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            if (id >= 0) shmctl(id, IPC_RMID, nullptr);
            usable = false;
            return false;
        }
        segment = {};
        segment.shmid = id;
        segment.shmaddr = static_cast<char*>(address);
        segment.readOnly = False;
        const bool attached = XShmAttach(display, &segment) != 0;
        const bool refused = TakeError(display).has_value();
        // Marked for removal once the server holds it: it goes when both let go, even where the
        // tests are killed.
        shmctl(id, IPC_RMID, nullptr);
        if (!attached || refused) {
            shmdt(address);
            usable = false;
            return false;
        }
        reserved = bytes;
        return true;
    }

    Display* display;
    bool usable;
    XShmSegmentInfo segment{};
    size_t reserved = 0;
};

XClient::XClient(const std::string& displayName, const std::optional<std::string>& xauthority) {
    XSetErrorHandler(RecordError);
    // Xlib reads the file's name from the environment alone. Children get theirs set after fork,
    // and no thread of the tests reads the environment meanwhile.
    const char* previous = std::getenv("XAUTHORITY");
    const std::optional<std::string> kept = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
    if (xauthority) setenv("XAUTHORITY", xauthority->c_str(), 1);
    display = XOpenDisplay(displayName.c_str());
    if (xauthority) {
        if (kept) {
            setenv("XAUTHORITY", kept->c_str(), 1);
        } else {
            unsetenv("XAUTHORITY");
        }
    }
    if (display == nullptr) throw std::runtime_error("cannot open display " + displayName);
    captureMemory = std::make_unique<CaptureMemory>(display);
    const std::lock_guard lock(recordedErrorsMutex);
    recordedErrors[display].clear();
}

XClient::~XClient() {
    ReleaseAll();
    captureMemory.reset();
    XCloseDisplay(display);
    const std::lock_guard lock(recordedErrorsMutex);
    recordedErrors.erase(display);
}

void XClient::ThrowOnError(const std::string& request) {
    if (const auto error = TakeError(display)) throw XRequestFailed(request + " failed: " + *error);
}

namespace {

// The first viewable window at or below `window` with this title. A window that vanishes while
// it is looked at is skipped.
::Window FindViewable(Display* display, ::Window window, const std::string& title, XClient& x) {
    XWindowAttributes attributes;
    const bool described = XGetWindowAttributes(display, window, &attributes) != 0;
    if (TakeError(display) || !described || attributes.map_state != IsViewable) return 0;
    if (x.Title(window) == title) return window;

    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    const bool listed = XQueryTree(display, window, &root, &parent, &children, &count) != 0;
    if (TakeError(display) || !listed) return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) found = FindViewable(display, children[i], title, x);
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

unsigned long XClient::WaitForWindow(const std::string& title, Deadline deadline) {
    while (true) {
        if (const ::Window found = FindViewable(display, DefaultRootWindow(display), title, *this)) return found;
        if (deadline.Passed()) return 0;
        SleepFor(std::chrono::milliseconds(10));
    }
}

bool XClient::WaitForNoWindow(const std::string& title, Deadline deadline) {
    while (FindViewable(display, DefaultRootWindow(display), title, *this) != 0) {
        if (deadline.Passed()) return false;
        SleepFor(std::chrono::milliseconds(10));
    }
    return true;
}

unsigned long XClient::Root() const { return DefaultRootWindow(display); }

std::string XClient::Title(unsigned long window) {
    // The UTF-8 title that current clients set, or else the old one that some set alone.
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                       XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after, &value);
    std::string title;
    if (value != nullptr) {
        if (format == 8) title.assign(reinterpret_cast<const char*>(value), count);
        XFree(value);
    }
    if (TakeError(display)) return "";
    if (!title.empty()) return title;

    char* name = nullptr;
    const bool fetched = XFetchName(display, window, &name) != 0;
    if (TakeError(display) || !fetched || name == nullptr) return "";
    title = name;
    XFree(name);
    return title;
}

std::pair<int, int> XClient::Size(unsigned long window) {
    const XWindowAttributes attributes = AttributesOf(display, window);
    return {attributes.width, attributes.height};
}

Image XClient::CaptureIfReadable(unsigned long window) {
    try {
        return Capture(window);
    } catch (const XRequestFailed&) {
        return {};
    }
}

Image XClient::Capture(unsigned long window) {
    const XWindowAttributes attributes = AttributesOf(display, window);
    const int width = attributes.width, height = attributes.height;
    XImage* captured = captureMemory->Read(window, attributes);
    const bool shared = captured != nullptr;
    if (!shared) {
        captured = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
        ThrowOnError("XGetImage");
        if (captured == nullptr) throw XRequestFailed("XGetImage failed");
    }
    Image image{width, height, {}};
    image.pixels.reserve(size_t(width) * size_t(height));
    const unsigned long redMask = captured->red_mask, greenMask = captured->green_mask, blueMask = captured->blue_mask;
    const int redShift = std::countr_zero(redMask), greenShift = std::countr_zero(greenMask),
              blueShift = std::countr_zero(blueMask);
    // By value, so that the masks stay in registers: this loop is much of the harness's CPU.
    const auto colorOf = [=](unsigned long pixel) {
        return Rgb{uint8_t((pixel & redMask) >> redShift), uint8_t((pixel & greenMask) >> greenShift),
                   uint8_t((pixel & blueMask) >> blueShift)};
    };
    // The usual 32-bit layout is read directly; XGetPixel for every pixel is slow in debug builds.
    const bool direct = captured->bits_per_pixel == 32 &&
                        captured->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(captured->data + ptrdiff_t(y) * captured->bytes_per_line);
        if (direct) {
            for (int x = 0; x < width; ++x) image.pixels.push_back(colorOf(row[x]));
        } else {
            for (int x = 0; x < width; ++x) image.pixels.push_back(colorOf(XGetPixel(captured, x, y)));
        }
    }
    // The segment stays for the next capture.
    if (shared) captured->data = nullptr;
    XDestroyImage(captured);
    return image;
}

void XClient::SetKeyRepeat(bool on) {
    if (on) {
        XAutoRepeatOn(display);
    } else {
        XAutoRepeatOff(display);
    }
    XSync(display, False);
}

void XClient::Destroy(unsigned long window) {
    XDestroyWindow(display, window);
    ThrowOnError("XDestroyWindow");
}

void XClient::Resize(unsigned long window, int width, int height) {
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    ThrowOnError("XResizeWindow");
}

void XClient::Move(unsigned long window, int x, int y) {
    XMoveWindow(display, window, x, y);
    ThrowOnError("XMoveWindow");
}

void XClient::Focus(unsigned long window) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    ThrowOnError("XSetInputFocus");
}

unsigned long XClient::Focused() {
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(display, &focused, &revert);
    return focused;
}

namespace {

// A client message about `window` with two data words, the second of them the current time.
XEvent ClientMessageAbout(Display* display, unsigned long window, const char* type, long first) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = CurrentTime;
    return event;
}

}  // namespace

void XClient::Activate(unsigned long window) {
    // 2: from a pager or task bar, which window managers obey.
    XEvent event = ClientMessageAbout(display, window, "_NET_ACTIVE_WINDOW", 2);
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    ThrowOnError("_NET_ACTIVE_WINDOW");
}

namespace {

// The root window's property `name` as `count` values of 32-bit format and type `type`, or
// nothing where it is missing or of another shape. Longs, as Xlib hands 32-bit values.
std::optional<std::vector<long>> RootProperty(Display* display, const char* name, Atom type, long count) {
    Atom actualType = None;
    int format = 0;
    unsigned long found = 0;
    unsigned long after = 0;
    unsigned char* value = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0, count, False, type,
                       &actualType, &format, &found, &after, &value);
    std::optional<std::vector<long>> values;
    if (value != nullptr) {
        if (actualType == type && format == 32 && found == static_cast<unsigned long>(count)) {
            const auto* longs = reinterpret_cast<const long*>(value);
            values.emplace(longs, longs + count);
        }
        XFree(value);
    }
    if (TakeError(display)) return std::nullopt;
    return values;
}

}  // namespace

bool XClient::HasWindowManager() { return RootProperty(display, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).has_value(); }

unsigned long XClient::ActiveWindow() {
    const auto active = RootProperty(display, "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    return active ? static_cast<unsigned long>(active->front()) : 0;
}

int XClient::WorkAreaHeight() {
    // x, y, width and height of the first desktop's area.
    const auto area = RootProperty(display, "_NET_WORKAREA", XA_CARDINAL, 4);
    return area ? static_cast<int>((*area)[3]) : 0;
}

unsigned XClient::KeyCodeOf(const std::string& key) {
    const KeySym symbol = XStringToKeysym(key.c_str());
    const unsigned code = XKeysymToKeycode(display, symbol);
    if (symbol == NoSymbol || code == 0) throw std::runtime_error("no key code for " + key);
    return code;
}

void XClient::Press(const std::string& key) {
    const unsigned code = KeyCodeOf(key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XSync(display, False);
    pressed.push_back(code);
}

void XClient::Release(const std::string& key) {
    const unsigned code = KeyCodeOf(key);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    std::erase(pressed, code);
}

void XClient::Tap(const std::string& key) {
    Press(key);
    SleepFor(std::chrono::milliseconds(30));
    Release(key);
}

void XClient::ReleaseAll() {
    for (const unsigned code : pressed) XTestFakeKeyEvent(display, code, False, CurrentTime);
    pressed.clear();
    XSync(display, False);
}

void XClient::MovePointer(int x, int y) {
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
}

void XClient::Click(int x, int y) {
    MovePointer(x, y);
    SleepFor(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    SleepFor(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void XClient::Drag(std::pair<int, int> from, std::pair<int, int> to, const std::function<bool()>& started,
                   Deadline deadline) {
    MovePointer(from.first, from.second);
    SleepFor(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XSync(display, False);
    constexpr int kSteps = 10;
    for (int step = 1; step <= kSteps; ++step) {
        SleepFor(std::chrono::milliseconds(30));
        const int x = from.first + (to.first - from.first) * step / kSteps;
        const int y = from.second + (to.second - from.second) * step / kSteps;
        MovePointer(x, y);
        if (step != 1 || !started) continue;
        // A compositor moves a window only as the pointer moves.
        for (int nudge = 1; !started() && !deadline.Passed(); ++nudge) {
            SleepFor(std::chrono::milliseconds(50));
            MovePointer(x + nudge % 2, y);
        }
    }
    SleepFor(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

XClient::Tree XClient::TreeOf(unsigned long window) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    const bool listed = XQueryTree(display, window, &root, &parent, &children, &count) != 0;
    Tree tree{parent, std::vector<unsigned long>(children, children + (listed ? count : 0))};
    if (children != nullptr) XFree(children);
    ThrowOnError("XQueryTree");
    if (!listed) throw XRequestFailed("XQueryTree failed");
    return tree;
}

std::vector<unsigned long> XClient::Children(unsigned long window) { return TreeOf(window).children; }

unsigned long XClient::Parent(unsigned long window) { return TreeOf(window).parent; }

unsigned long XClient::MapWindow(int left, int top, int width, int height, bool white) {
    const int screen = DefaultScreen(display);
    const unsigned long background = white ? WhitePixel(display, screen) : BlackPixel(display, screen);
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), left, top, unsigned(width),
                                                unsigned(height), 0, 0, background);
    XMapWindow(display, window);
    ThrowOnError("XMapWindow");
    return window;
}

unsigned long XClient::MapPanel(int height) {
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const ::Window panel = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, unsigned(width),
                                               unsigned(height), 0, 0, WhitePixel(display, screen));
    const Atom dock = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&dock), 1);
    // Left, right, top and bottom, then the start and end of each along its edge.
    const long strut[12] = {0, 0, height, 0, 0, 0, 0, 0, 0, width - 1, 0, 0};
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 12);
    XChangeProperty(display, panel, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    XMapWindow(display, panel);
    ThrowOnError("mapping a panel");
    return panel;
}

void XClient::DestroyWindow(unsigned long window) {
    XDestroyWindow(display, window);
    ThrowOnError("XDestroyWindow");
}

void XClient::Close(unsigned long window) {
    XEvent event =
        ClientMessageAbout(display, window, "WM_PROTOCOLS", long(XInternAtom(display, "WM_DELETE_WINDOW", False)));
    XSendEvent(display, window, False, NoEventMask, &event);
    ThrowOnError("WM_DELETE_WINDOW");
}

unsigned long XClient::WatchDamage(unsigned long window, int level) {
    int errorBase = 0;
    if (!XDamageQueryExtension(display, &damageEventBase, &errorBase)) {
        throw std::runtime_error("the X server has no Damage extension");
    }
    const Damage damage = XDamageCreate(display, window, level);
    ThrowOnError("XDamageCreate");
    return damage;
}

int XClient::TakeDamageReports() {
    XSync(display, False);
    int reports = 0;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damageEventBase + XDamageNotify) ++reports;
    }
    return reports;
}

void XClient::WatchDrawing(unsigned long window) { WatchDamage(window, XDamageReportRawRectangles); }

int XClient::DrawingReports() {
    drawingReports += TakeDamageReports();
    return drawingReports;
}

void XClient::WatchFrames(unsigned long window) {
    // One report each time the window's damage goes from none to some; taking the damage away
    // at each count makes the next drawing report again.
    frameDamage = WatchDamage(window, XDamageReportNonEmpty);
}

int XClient::FramesDrawn() {
    if (TakeDamageReports() > 0) {
        ++framesDrawn;
        XDamageSubtract(display, frameDamage, None, None);
        XSync(display, False);
    }
    return framesDrawn;
}
