// Loaded into the game with LD_PRELOAD: plugs a virtual game controller into the game's own SDL
// and works it, on the commands of a test. No real controller can be plugged into a machine
// without /dev/uinput, and SDL's virtual controllers exist only inside the process that makes them.
//
// The helper listens on the Unix socket that ZARVEX_TEST_CONTROLLER_SOCKET names, takes one
// connection, and answers each command line with "ok" or "error: ...":
//   plug                 attaches a controller and waits until the game has opened it
//   unplug               detaches it and waits until the game has closed it
//   button NAME 0|1      lets go of or presses a button (SDL's names: a, start, dpdown, ...)
//   axis NAME VALUE      moves an axis (leftx, lefty, ...) to a value from -32768 to 32767
// and answers a button or an axis once the game's SDL has taken it up and queued its events.
//
// SDL's joysticks belong to the thread that takes the game's events, as a real controller's
// do: SDL 3 takes its locks in one order in SDL_Init and in another when a joystick is attached
// from elsewhere. So the socket's thread only hands each command over, and the game's own thread
// carries it out, a step each time it asks SDL for events, until the command has its answer.
#include <SDL.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/virtual_controller.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A command as the game's thread carries it out: each call goes as far as it can, and gives the
// answer once there is one.
using Step = std::function<std::optional<std::string>()>;

// Hands commands from the socket's thread to the game's and their answers back.
class Handover {
public:
    std::string Carry(Step step) {
        std::unique_lock lock(mutex);
        pending = std::move(step);
        answer.reset();
        answered.wait(lock, [&] { return answer.has_value(); });
        return *answer;
    }

    // On the game's thread, each time it asks SDL for events.
    void TakeAStep() {
        const std::lock_guard lock(mutex);
        if (!pending) return;
        if (auto done = pending()) {
            pending = nullptr;
            answer = std::move(done);
            answered.notify_one();
        }
    }

private:
    std::mutex mutex;
    std::condition_variable answered;
    Step pending;
    std::optional<std::string> answer;
};

Handover& TheHandover() {
    static Handover handover;
    return handover;
}

// A step that waits up to ten seconds for `done`, then answers "ok", or `failure` at the deadline.
template <typename Condition>
Step WaitFor(Condition done, std::string failure) {
    const auto end = Clock::now() + 10s;
    return [=]() -> std::optional<std::string> {
        if (done()) return "ok";
        if (Clock::now() >= end) return "error: " + failure;
        return std::nullopt;
    };
}

// Lives on the game's thread, in the steps it carries out.
class Helper {
public:
    Step StepFor(const std::string& line) {
        std::istringstream words(line);
        std::string command, name;
        long value = 0;
        words >> command;
        if (command == "plug") return Plug();
        if (command == "unplug") return Unplug();
        if (!(words >> name >> value)) return Answer("error: expected a name and a value");
        if (command == "button") {
            return [this, name, value, then = Step()]() mutable -> std::optional<std::string> {
                if (then) return then();
                if (!pad) return "error: no controller plugged in";
                const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
                if (button == SDL_CONTROLLER_BUTTON_INVALID) return "error: no button " + name;
                pad->SetButton(button, value != 0);
                then = WaitFor([this, button, value] { return pad->Shows(button, value != 0); }, kNotTakenUp);
                return std::nullopt;
            };
        }
        if (command == "axis") {
            return [this, name, value, then = Step()]() mutable -> std::optional<std::string> {
                if (then) return then();
                if (!pad) return "error: no controller plugged in";
                const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
                if (axis == SDL_CONTROLLER_AXIS_INVALID) return "error: no axis " + name;
                const auto position = static_cast<int16_t>(value);
                pad->SetAxis(axis, position);
                then = WaitFor([this, axis, position] { return pad->Shows(axis, position); }, kNotTakenUp);
                return std::nullopt;
            };
        }
        return Answer("error: no command " + command);
    }

private:
    static constexpr const char* kNotTakenUp = "the game's SDL never took it up";

    static Step Answer(std::string answer) {
        return [answer] { return std::optional<std::string>(answer); };
    }

    Step Plug() {
        return [this, then = Step()]() mutable -> std::optional<std::string> {
            if (then) return then();
            if (pad) return "error: a controller is plugged in already";
            pad = std::make_unique<VirtualController>();
            if (!pad->Plugged()) {
                pad.reset();
                return std::string("error: ") + SDL_GetError();
            }
            const SDL_JoystickID id = pad->InstanceId();
            then = WaitFor([id] { return SDL_GameControllerFromInstanceID(id) != nullptr; },
                           "the game never opened the controller");
            return std::nullopt;
        };
    }

    Step Unplug() {
        return [this, then = Step()]() mutable -> std::optional<std::string> {
            if (then) return then();
            if (!pad) return "error: no controller plugged in";
            const SDL_JoystickID id = pad->InstanceId();
            pad.reset();
            then = WaitFor([id] { return SDL_GameControllerFromInstanceID(id) == nullptr; },
                           "the game never closed the controller");
            return std::nullopt;
        };
    }

    std::unique_ptr<VirtualController> pad;
};

void Serve(const std::string& path) {
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0) {
        std::fprintf(stderr, "plug_controller: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
        return;
    }
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    if (connection < 0) return;
    // Kept to the end of the game, never destroyed here: a controller still plugged when the
    // connection ends would be unplugged from this thread, with SDL calls beside the game's own.
    static Helper* const helper = new Helper;
    std::string pending;
    char buffer[256];
    for (ssize_t got; (got = read(connection, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string reply = TheHandover().Carry(helper->StepFor(pending.substr(0, end))) + "\n";
            if (write(connection, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return;
        }
    }
    close(connection);
}

// The game ends with exit(), or a signal, while this thread may still wait: it is never joined.
__attribute__((constructor)) void StartHelper() {
    // The programs the game starts are not to load the helper too: libdecor's GTK plugin starts
    // glycin's image loaders, which a helper built with a sanitizer's runtime would end at once.
    unsetenv("LD_PRELOAD");
    const char* path = std::getenv("ZARVEX_TEST_CONTROLLER_SOCKET");
    if (path == nullptr) return;
    std::thread(Serve, std::string(path)).detach();
}

}  // namespace

// The game's thread asks SDL for its events here: the helper's step comes first.
extern "C" int SDL_PollEvent(SDL_Event* event) {
    static const auto next = reinterpret_cast<int (*)(SDL_Event*)>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    TheHandover().TakeAStep();
    return next(event);
}

extern "C" int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    static const auto next = reinterpret_cast<int (*)(SDL_Event*, int)>(dlsym(RTLD_NEXT, "SDL_WaitEventTimeout"));
    TheHandover().TakeAStep();
    return next(event, timeout);
}
