#include "engine/platform/display_probe.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// A Unix socket that listens, at a path or, when `abstract`, in Linux's abstract namespace.
class ListeningSocket {
public:
    ListeningSocket(const std::string& path, bool abstract) : fd(socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t offset = abstract ? 1 : 0;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), length), 0) << std::strerror(errno);
        EXPECT_EQ(listen(fd, 1), 0) << std::strerror(errno);
    }
    ~ListeningSocket() { close(fd); }
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

private:
    int fd;
};

// An X display number of this process's own: above those that the end-to-end cases' servers take
// (1000 to 29999), one of which, running beside, was once found listening at the number before.
std::string OwnDisplayNumber() { return std::to_string(30000 + getpid() % 1000); }

// Each case starts from a machine with no display: the variables unset, an empty runtime folder.
class DisplayProbeTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = getenv(name);
            saved.emplace_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        runtime = testing::TempDir() + "zarvex-display-probe-" + std::to_string(getpid());
        std::filesystem::create_directories(runtime);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override {
        std::filesystem::remove_all(runtime);
        for (size_t i = 0; i < std::size(kVariables); ++i) {
            if (saved[i]) {
                setenv(kVariables[i], saved[i]->c_str(), 1);
            } else {
                unsetenv(kVariables[i]);
            }
        }
    }

    static constexpr const char* kVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR"};
    std::vector<std::optional<std::string>> saved;
    std::string runtime;
};

TEST_F(DisplayProbeTest, NothingSetOrNothingListeningIsNoDisplay) {
    EXPECT_FALSE(DisplayServerReachable());

    // A socket file that its server left behind accepts nothing.
    const std::string stale = runtime + "/wayland-stale";
    { const ListeningSocket gone(stale, false); }
    const struct {
        const char* name;
        const char* variable;
        std::string value;
    } cases[] = {
        {"X display without a server", "DISPLAY", ":" + OwnDisplayNumber()},
        {"Wayland socket left behind", "WAYLAND_DISPLAY", "wayland-stale"},
        {"Wayland socket left behind, by path", "WAYLAND_DISPLAY", stale},
        {"Wayland display that is not there", "WAYLAND_DISPLAY", "wayland-none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv(c.variable, c.value.c_str(), 1);
        EXPECT_FALSE(DisplayServerReachable());
        unsetenv(c.variable);
    }
}

TEST_F(DisplayProbeTest, AServerListeningWhereTheVariablesLeadIsADisplay) {
    const std::string number = OwnDisplayNumber();
    const ListeningSocket x("/tmp/.X11-unix/X" + number, true);
    const ListeningSocket wayland(runtime + "/wayland-test", false);
    const struct {
        const char* name;
        const char* variable;
        std::string value;
    } cases[] = {
        {"X display", "DISPLAY", ":" + number},
        {"X display and screen", "DISPLAY", ":" + number + ".0"},
        {"X display over a local socket", "DISPLAY", "unix:" + number},
        // Nothing listens on TCP here, but such a display is not this probe's to judge.
        {"X display on another host", "DISPLAY", "elsewhere.invalid:0"},
        {"Wayland display", "WAYLAND_DISPLAY", "wayland-test"},
        {"Wayland display by path", "WAYLAND_DISPLAY", runtime + "/wayland-test"},
        {"Wayland socket handed over", "WAYLAND_SOCKET", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv(c.variable, c.value.c_str(), 1);
        EXPECT_TRUE(DisplayServerReachable());
        unsetenv(c.variable);
    }

    // libwayland's default when WAYLAND_DISPLAY is unset.
    const ListeningSocket defaultWayland(runtime + "/wayland-0", false);
    EXPECT_TRUE(DisplayServerReachable()) << "wayland-0 in the runtime folder";
}

}  // namespace
