/*
 * Checks that a watch on a Wayland connection hands on one reason when the compositor dies or
 * reports a protocol error, and none once it is stopped. SetUp starts the compositor and connects
 * to it; the watch's callback then stores each reason under `lock` and wakes Reasons, which waits
 * for the first. The watch must stop before its display is disconnected.
 */
#include "engine/platform/compositor_watch.h"

#include <gtest/gtest.h>
#include <wayland-client.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace std::chrono_literals;

// A connection of the test's own to a Weston of its own, and what a watch of it hands on.
class CompositorWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        compositor.emplace(server.Display());
        const Environment client = compositor->ClientEnvironment();
        const std::string socket = *client.at("WAYLAND_DISPLAY");
        // A full path, because wl_display_connect would look up a bare name in this process's own
        // XDG_RUNTIME_DIR, not the compositor's.
        const std::string path = socket.front() == '/' ? socket : *client.at("XDG_RUNTIME_DIR") + "/" + socket;
        display = wl_display_connect(path.c_str());
        ASSERT_NE(display, nullptr) << path;
    }

    void TearDown() override {
        watch.Stop();
        if (display != nullptr) wl_display_disconnect(display);
    }

    void StartTheWatch() {
        watch.Start(display, [this](const std::string& reason) {
            const std::lock_guard hold(lock);
            reasons.push_back(reason);
            handedOn.notify_all();
        });
    }

    // What the watch handed on, once it has, or after `bound`.
    std::vector<std::string> Reasons(std::chrono::seconds bound) {
        std::unique_lock hold(lock);
        // The condition also catches a reason that came before the wait began; on a timeout the
        // list returned is empty.
        handedOn.wait_for(hold, bound, [this] { return !reasons.empty(); });
        return reasons;
    }

    XServer server;
    std::optional<Compositor> compositor;
    wl_display* display = nullptr;
    CompositorWatch watch;
    // Declared after `watch` and so destroyed before it: the Stop in TearDown must have ended the
    // callbacks that use these.
    std::mutex lock;
    std::condition_variable handedOn;
    std::vector<std::string> reasons;  // guarded by lock
};

TEST_F(CompositorWatchTest, AKilledCompositorIsHandedOnOnceAsTheLostConnection) {
    StartTheWatch();
    compositor->Kill();
    const std::vector<std::string> handed = Reasons(20s);
    ASSERT_EQ(handed.size(), 1u) << "no reason within 20 s";
    EXPECT_EQ(handed[0].rfind("lost the Wayland compositor: ", 0), 0u) << handed[0];
}

// The compositor sends its error, then closes the connection: the reason is the error.
TEST_F(CompositorWatchTest, AProtocolErrorIsHandedOnWithTheObjectAndCodeTheCompositorNamed) {
    wl_registry* const registry = wl_display_get_registry(display);
    StartTheWatch();
    // No global has this name.
    auto* const bound = static_cast<wl_proxy*>(wl_registry_bind(registry, 0xfffffff, &wl_compositor_interface, 1));
    // Requests are only buffered until flushed; without this the compositor would not see the bad
    // bind.
    ASSERT_GE(wl_display_flush(display), 0);
    const std::vector<std::string> handed = Reasons(20s);
    ASSERT_EQ(handed.size(), 1u) << "no reason within 20 s";
    EXPECT_EQ(handed[0], "the Wayland compositor ended the connection for a protocol error: wl_registry@" +
                             std::to_string(wl_proxy_get_id(reinterpret_cast<wl_proxy*>(registry))) + ", error " +
                             std::to_string(WL_DISPLAY_ERROR_INVALID_OBJECT));
    // Proxies are freed before TearDown disconnects the display they belong to.
    wl_proxy_destroy(bound);
    wl_registry_destroy(registry);
}

TEST_F(CompositorWatchTest, StoppedWhileTheConnectionHoldsItEndsAndHandsOnNothing) {
    StartTheWatch();
    watch.Stop();
    compositor->Kill();
    // No wait is needed, as the watch was already stopped when the compositor died.
    EXPECT_TRUE(Reasons(0s).empty());
}

}  // namespace
