#include "tests/e2e/harness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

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

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    if (!Reap(pid, Deadline::In(std::chrono::seconds(3)))) {
        kill(pid, SIGKILL);
        Reap(pid, Deadline::In(std::chrono::seconds(3)));
    }
}

}  // namespace

void SleepFor(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

XServer::XServer() {
    int displayPipe[2];
    Check(pipe(displayPipe) == 0, "pipe");
    pid = fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
        ResetSignalsInChild();
        close(displayPipe[0]);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        const std::string fd = std::to_string(displayPipe[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(displayPipe[1]);

    // Xvfb picks a free display itself and writes its number once it accepts connections.
    std::string number;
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
    if (number.find('\n') == std::string::npos) {
        Stop(pid);
        throw std::runtime_error("Xvfb did not start");
    }
    display = ":" + number.substr(0, number.find('\n'));
}

XServer::~XServer() { Stop(pid); }

std::string GameBinary() {
    const char* chosen = std::getenv("ZARVEX_BINARY");
    return chosen != nullptr && *chosen != '\0' ? chosen : ZARVEX_BUILT_BINARY;
}

GameProcess::GameProcess(const std::string& display, const Environment& changes, Stdout stdoutMode) {
    int outputEnds[2];
    int errorEnds[2];
    Check(pipe(outputEnds) == 0 && pipe(errorEnds) == 0, "pipe");
    const std::string binary = GameBinary();
    pid = fork();
    Check(pid >= 0, "fork");
    if (pid == 0) {
        ResetSignalsInChild();
        dup2(outputEnds[1], STDOUT_FILENO);
        dup2(errorEnds[1], STDERR_FILENO);
        close(outputEnds[0]);
        close(errorEnds[0]);
        close(outputEnds[1]);
        close(errorEnds[1]);
        if (stdoutMode == Stdout::Closed) close(STDOUT_FILENO);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", kUnreachableSessionBus, 1);
        for (const auto& [name, value] : changes) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(outputEnds[1]);
    close(errorEnds[1]);
    outputPipe = outputEnds[0];
    errorPipe = errorEnds[0];
}

GameProcess::~GameProcess() {
    if (!status) {
        kill(pid, SIGKILL);
        Reap(pid, Deadline::In(std::chrono::seconds(5)));
    }
    close(outputPipe);
    close(errorPipe);
}

void GameProcess::Pump(std::chrono::milliseconds wait) {
    pollfd pipes[2] = {{outputPipe, POLLIN, 0}, {errorPipe, POLLIN, 0}};
    if (poll(pipes, 2, int(wait.count())) <= 0) return;
    std::string* sinks[2] = {&output, &errors};
    for (int i = 0; i < 2; ++i) {
        if ((pipes[i].revents & (POLLIN | POLLHUP)) == 0) continue;
        char buffer[4096];
        const ssize_t count = read(pipes[i].fd, buffer, sizeof buffer);
        if (count > 0) sinks[i]->append(buffer, size_t(count));
    }
}

bool GameProcess::WaitForOutput(const std::string& text, Deadline deadline) {
    while (output.find(text) == std::string::npos) {
        if (deadline.Passed()) return false;
        Pump(std::chrono::milliseconds(10));
    }
    return true;
}

std::optional<int> GameProcess::WaitForExit(Deadline deadline) {
    while (!status) {
        Pump(std::chrono::milliseconds(5));
        status = Reap(pid, Deadline::In(std::chrono::milliseconds(0)));
        if (!status && deadline.Passed()) return std::nullopt;
    }
    // Whatever is still in the pipes was written before the end.
    for (int i = 0; i < 20; ++i) Pump(std::chrono::milliseconds(1));
    return status;
}

void GameProcess::Signal(int signal) const { kill(pid, signal); }

bool GameProcess::Running() {
    if (!status) status = Reap(pid, Deadline::In(std::chrono::milliseconds(0)));
    return !status;
}

void GameProcess::AbandonOutput() {
    Pump(std::chrono::milliseconds(0));
    close(outputPipe);
    outputPipe = open("/dev/null", O_RDONLY);
}

long GameProcess::ResidentKiB() const {
    FILE* status = fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (status == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    }
    fclose(status);
    return kib;
}

bool HasSanitizerReport(const std::string& errors) {
    for (const char* marker : {"WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                               "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer"}) {
        if (errors.find(marker) != std::string::npos) return true;
    }
    return false;
}

const std::string& GameProcess::Output() {
    Pump(std::chrono::milliseconds(0));
    return output;
}

const std::string& GameProcess::Errors() {
    Pump(std::chrono::milliseconds(0));
    return errors;
}

Bounds BoundsOf(const Image& image, Rgb color) {
    Bounds bounds{image.width, image.height, -1, -1, 0};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!(image.At(x, y) == color)) continue;
            bounds.left = std::min(bounds.left, x);
            bounds.top = std::min(bounds.top, y);
            bounds.right = std::max(bounds.right, x);
            bounds.bottom = std::max(bounds.bottom, y);
            ++bounds.count;
        }
    }
    return bounds;
}

XClient::XClient(const std::string& displayName) {
    display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) throw std::runtime_error("cannot open display " + displayName);
}

XClient::~XClient() {
    ReleaseAll();
    XCloseDisplay(display);
}

unsigned long XClient::WaitForWindow(const std::string& title, Deadline deadline) {
    while (!deadline.Passed()) {
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
            for (unsigned i = 0; i < count && found == 0; ++i) {
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
                if (attributes.map_state == IsViewable && Title(children[i]) == title) found = children[i];
            }
            XFree(children);
        }
        if (found != 0) return found;
        SleepFor(std::chrono::milliseconds(10));
    }
    return 0;
}

std::string XClient::Title(unsigned long window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) return "";
    std::string title(name);
    XFree(name);
    return title;
}

std::pair<int, int> XClient::Size(unsigned long window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    return {attributes.width, attributes.height};
}

Image XClient::Capture(unsigned long window) {
    const auto [width, height] = Size(window);
    XImage* captured = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (captured == nullptr) throw std::runtime_error("XGetImage failed");
    Image image{width, height, {}};
    image.pixels.reserve(size_t(width) * size_t(height));
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        return uint8_t((pixel & mask) >> std::countr_zero(mask));
    };
    // The usual 32-bit layout is read directly; XGetPixel for every pixel is slow in debug builds.
    const bool direct = captured->bits_per_pixel == 32 &&
                        captured->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(captured->data + ptrdiff_t(y) * captured->bytes_per_line);
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = direct ? row[x] : XGetPixel(captured, x, y);
            image.pixels.push_back({channel(pixel, captured->red_mask), channel(pixel, captured->green_mask),
                                    channel(pixel, captured->blue_mask)});
        }
    }
    XDestroyImage(captured);
    return image;
}

void XClient::Focus(unsigned long window) {
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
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

void XClient::Close(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}
