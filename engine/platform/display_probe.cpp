/*
 * Works out from the environment which local socket a display server would listen on, and tries to
 * connect to it. Both probes pass a path to Listens, which closes its connection again at once.
 * The Wayland probe runs only when the X probe gave false.
 */
#include "engine/platform/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// `abstract` names a socket in Linux's abstract namespace, where X servers listen first.
bool Listens(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    // Leaves room for a terminating zero: of Linux's 108 bytes a plain path may fill 107, and an
    // abstract one, after its leading zero byte, 106.
    if (path.empty() || path.size() + offset >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    // An abstract name is told apart by its length, so a counted trailing zero would become part
    // of the name and match no server.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    // Without blocking: a server whose backlog is full is still a server.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    const bool listening = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 || errno == EAGAIN;
    close(fd);
    return listening;
}

}  // namespace

bool XServerReachable() {
    const std::string display = Variable("DISPLAY");
    if (display.empty()) return false;
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return true;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return true;
    // ":1.0" is display 1, screen 0.
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    // For ":1.0" the colon is at 0 and the dot at 2, so 2 - 0 - 1 = 1 character is taken. Without
    // a dot the count is huge, and substr stops at the end.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return true;
    const std::string socket = "/tmp/.X11-unix/X" + number;
    return Listens(socket, true) || Listens(socket, false);
}

bool WaylandServerReachable() {
    // A compositor that started this process may have handed it a connected socket.
    if (!Variable("WAYLAND_SOCKET").empty()) return true;
    std::string name = Variable("WAYLAND_DISPLAY");
    if (name.empty()) name = "wayland-0";
    if (name.front() == '/') return Listens(name, false);
    const std::string runtime = Variable("XDG_RUNTIME_DIR");
    return !runtime.empty() && Listens(runtime + "/" + name, false);
}

bool DisplayServerReachable() { return XServerReachable() || WaylandServerReachable(); }
