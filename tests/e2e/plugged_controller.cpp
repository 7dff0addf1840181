/*
 * Turns each call of a test into one line of text on a Unix socket, then blocks until the helper's
 * one-line answer, so commands go out strictly one after another. The environment and the
 * constructor derive the same socket path, so both must be given the same folder. The constructor
 * keeps trying for ten seconds, and the game has to be listening by then.
 */
#include "tests/e2e/plugged_controller.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

std::string SocketIn(const TemporaryFolder& folder) { return folder.Path() + "/controller"; }

}  // namespace

Environment PluggedController::GameEnvironment(const TemporaryFolder& folder) {
    Environment changes = PreloadInTheGame(ZARVEX_PLUG_CONTROLLER);
    changes.emplace("ZARVEX_TEST_CONTROLLER_SOCKET", SocketIn(folder));
    return changes;
}

PluggedController::PluggedController(const TemporaryFolder& folder) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = SocketIn(folder);
    // Copies one byte less than the array holds, so the zero set above still ends a path that
    // fills it.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // The helper listens from the game's start; the game may not have got that far yet.
    for (const Deadline deadline = Deadline::In(10s);; SleepFor(10ms)) {
        connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return;
        // Kept before close, which may overwrite errno. The next try takes a new socket, as POSIX
        // leaves one whose connect failed in an unspecified state.
        const int failure = errno;
        close(connection);
        connection = -1;
        if (deadline.Passed())
            throw std::runtime_error("no controller helper at " + path + ": " + std::strerror(failure));
    }
}

PluggedController::~PluggedController() {
    if (connection >= 0) close(connection);
}

void PluggedController::Plug() { Send("plug"); }

void PluggedController::Unplug() { Send("unplug"); }

void PluggedController::Button(const std::string& name, bool pressed) {
    Send("button " + name + (pressed ? " 1" : " 0"));
}

void PluggedController::Tap(const std::string& name) {
    Button(name, true);
    Button(name, false);
}

void PluggedController::Axis(const std::string& name, int value) { Send("axis " + name + " " + std::to_string(value)); }

void PluggedController::Send(const std::string& command) {
    const std::string line = command + "\n";
    if (write(connection, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        throw std::runtime_error("the controller helper is gone");
    }
    // Read a byte at a time, to stop exactly at the newline. If the helper goes without answering,
    // the reply stays empty and throws below.
    std::string reply;
    char letter = 0;
    while (read(connection, &letter, 1) == 1 && letter != '\n') reply += letter;
    if (reply != "ok") throw std::runtime_error("controller helper, on '" + command + "': " + reply);
}
