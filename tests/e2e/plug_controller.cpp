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
#include <SDL.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/virtual_controller.h"

namespace {

using namespace std::chrono_literals;

// Waits up to ten seconds for `done`.
template <typename Condition>
bool WaitUntil(Condition done) {
    for (const auto end = std::chrono::steady_clock::now() + 10s; !done();) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class Helper {
public:
    std::string Run(const std::string& line) {
        std::istringstream words(line);
        std::string command, name;
        long value = 0;
        words >> command;
        // SDL's own subsystems must be up: the game starts them before its window.
        if (!WaitUntil([] { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; })) return "error: SDL never started";
        if (command == "plug") return Plug();
        if (command == "unplug") return Unplug();
        if (!(words >> name >> value)) return "error: expected a name and a value";
        if (!pad) return "error: no controller plugged in";
        if (command == "button") {
            const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
            if (button == SDL_CONTROLLER_BUTTON_INVALID) return "error: no button " + name;
            pad->SetButton(button, value != 0);
            return Seen([&] { return pad->Shows(button, value != 0); });
        }
        if (command == "axis") {
            const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
            if (axis == SDL_CONTROLLER_AXIS_INVALID) return "error: no axis " + name;
            pad->SetAxis(axis, static_cast<int16_t>(value));
            return Seen([&] { return pad->Shows(axis, static_cast<int16_t>(value)); });
        }
        return "error: no command " + command;
    }

private:
    template <typename Condition>
    static std::string Seen(Condition seen) {
        return WaitUntil(seen) ? "ok" : "error: the game's SDL never took it up";
    }

    std::string Plug() {
        if (pad) return "error: a controller is plugged in already";
        pad = std::make_unique<VirtualController>();
        if (!pad->Plugged()) {
            pad.reset();
            return std::string("error: ") + SDL_GetError();
        }
        const SDL_JoystickID id = pad->InstanceId();
        if (!WaitUntil([id] { return SDL_GameControllerFromInstanceID(id) != nullptr; })) {
            return "error: the game never opened the controller";
        }
        return "ok";
    }

    std::string Unplug() {
        if (!pad) return "error: no controller plugged in";
        const SDL_JoystickID id = pad->InstanceId();
        pad.reset();
        if (!WaitUntil([id] { return SDL_GameControllerFromInstanceID(id) == nullptr; })) {
            return "error: the game never closed the controller";
        }
        return "ok";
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
    Helper helper;
    std::string pending;
    char buffer[256];
    for (ssize_t got; (got = read(connection, buffer, sizeof buffer)) > 0;) {
        pending.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string reply = helper.Run(pending.substr(0, end)) + "\n";
            if (write(connection, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size())) return;
        }
    }
    close(connection);
}

// The game ends with exit(), or a signal, while this thread may still wait: it is never joined.
__attribute__((constructor)) void StartHelper() {
    const char* path = std::getenv("ZARVEX_TEST_CONTROLLER_SOCKET");
    if (path == nullptr) return;
    std::thread(Serve, std::string(path)).detach();
}

}  // namespace
