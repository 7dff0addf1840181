#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

// Xlib defines macros (None, Bool) that clash with names in gtest, so it comes last.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;

// Windows of other clients can vanish at any moment, the game's among them when it dies. Asking
// about such a window must come back as an error the test sees, not end the test program.
TEST(XClientTest, AWindowThatVanishedIsAnErrorNotTheEndOfTheTests) {
    const XServer server;
    XClient x(server.Display());

    Display* other = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(other, nullptr);
    const Window vanishing = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 100, 100, 0, 0, 0);
    XStoreName(other, vanishing, "Vanishing");
    XMapWindow(other, vanishing);
    XSync(other, False);
    ASSERT_EQ(x.WaitForWindow("Vanishing", Deadline::In(5s)), vanishing);
    XDestroyWindow(other, vanishing);
    XCloseDisplay(other);

    EXPECT_THROW(x.Capture(vanishing), XRequestFailed);
    EXPECT_THROW(x.Close(vanishing), XRequestFailed);
    EXPECT_THROW(x.Focus(vanishing), XRequestFailed);
    EXPECT_EQ(x.Title(vanishing), "");
    EXPECT_TRUE(x.WaitForNoWindow("Vanishing", Deadline::In(0ms)));
    // The connection goes on working.
    EXPECT_EQ(x.Size(x.Root()), std::make_pair(1920, 1080));
}

// The server refuses to read a window that is not on the screen: an error of that capture alone.
TEST(XClientTest, AnUnmappedWindowIsRefusedAndTheNextCaptureReadsTheScreen) {
    const XServer server;
    XClient x(server.Display());
    Display* other = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(other, nullptr);
    const Window unmapped = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 100, 100, 0, 0, 0);
    XSync(other, False);

    EXPECT_THROW(x.Capture(unmapped), XRequestFailed);
    const Image screen = x.Capture(x.Root());
    EXPECT_EQ(std::make_pair(screen.width, screen.height), std::make_pair(1920, 1080));
    EXPECT_EQ(screen.pixels.size(), size_t(1920) * 1080);
    XCloseDisplay(other);
}

// A missing helper program or an X server that would not start is reported with its reason, not
// found later as a window that never came.
TEST(HarnessFailureTest, SaysWhichProgramCouldNotStartAndWhy) {
    try {
        HelperProcess missing({"zarvex-test-no-such-program", "--help"}, {});
        ADD_FAILURE() << "a program that is not there was started";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "zarvex-test-no-such-program: not found");
    }

    try {
        const XServer unstartable("1x1x99");
        ADD_FAILURE() << "Xvfb started with a depth it has not got";
    } catch (const std::runtime_error& error) {
        const std::string report = error.what();
        // Run by a user who is not root, Xvfb first warns about /tmp/.X11-unix.
        EXPECT_EQ(report.rfind("Xvfb did not start: ", 0), 0u) << report;
        EXPECT_NE(report.find("Fatal server error: Couldn't add screen 0"), std::string::npos) << report;
    }
}

// The report of a helper that ended before it was ready holds the last words it wrote.
TEST(HarnessFailureTest, AHelperThatEndsTooSoonIsReportedWithWhatItSaid) {
    const TemporaryFolder folder;
    HelperProcess helper({"sh", "-c", "echo starting; echo 'no socket for you' >&2; exit 1"}, {});
    try {
        WaitForSocket(folder.Path() + "/socket", helper, Deadline::In(10s), "the helper");
        ADD_FAILURE() << "no socket, and no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "the helper did not start (it said: starting no socket for you)");
    }
}

// A process that has ended and been reaped gives up its number, which the kernel soon hands to
// another: pid_max is 32768 on these machines. The harness signals no game after reaping it.
TEST(HarnessFailureTest, AGameThatHasBeenReapedIsNeverSignalled) {
    // The kernel hands out the number after ns_last_pid next; only root may set it.
    if (!std::ofstream("/proc/sys/kernel/ns_last_pid")) GTEST_SKIP() << "only root can have a number handed out again";
    GameProcess game("", {{"DISPLAY", std::nullopt}}, GameProcess::Stdout::Captured, {"--version"});
    ASSERT_TRUE(game.WaitForExit(Deadline::In(10s)));
    // Processes that start elsewhere in between may take the number first.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ofstream("/proc/sys/kernel/ns_last_pid") << game.Pid() - 1;
        HelperProcess stranger({"sleep", "60"}, {});
        if (stranger.Pid() != game.Pid()) continue;
        game.Signal(SIGKILL);
        SleepFor(300ms);
        EXPECT_TRUE(stranger.Running()) << "the reaped game's signal ended the process that took its number";
        return;
    }
    GTEST_SKIP() << "the number went to another process every time";
}

// Whether the process whose /proc/PID/stat this is has been stopped by a signal. It neither
// allocates nor locks, for a child forked from a process with threads.
bool ReadsAsStopped(const char* statPath) {
    char stat[512];
    const int fd = open(statPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const ssize_t length = read(fd, stat, sizeof stat);
    close(fd);
    // The state follows the command's name, which may itself hold ") ".
    for (ssize_t i = length - 3; i >= 0; --i) {
        if (stat[i] == ')' && stat[i + 1] == ' ') return stat[i + 2] == 'T';
    }
    return false;
}

// A busy host stops its virtual machine now and then, for seconds at a time: every process in it,
// the tests' and the programs they wait for, stops together. A wait must not end the moment they
// run again, before those programs have had a chance to show what the test waits for.
TEST(HarnessFailureTest, ADeadlineDoesNotPassWhileTheTestsAreStopped) {
    const Deadline deadline = Deadline::In(1s);
    const pid_t tests = getpid();
    const std::string statPath = "/proc/" + std::to_string(tests) + "/stat";
    const pid_t waker = fork();
    ASSERT_GE(waker, 0);
    if (waker == 0) {
        // The tests, stopped, cannot end and give their number away before this continues them.
        const timespec glance{0, 1'000'000}, stop{3, 0};
        for (int glances = 0; !ReadsAsStopped(statPath.c_str()) && glances < 10'000; ++glances) {
            nanosleep(&glance, nullptr);
        }
        nanosleep(&stop, nullptr);
        if (getppid() == tests) kill(tests, SIGCONT);
        _exit(0);
    }
    raise(SIGSTOP);
    EXPECT_FALSE(deadline.Passed()) << "a stop of 3 s made a wait of 1 s end";
    ASSERT_EQ(waitpid(waker, nullptr, 0), waker);
    const Deadline later = Deadline::In(5s);
    while (!deadline.Passed() && !later.Passed()) SleepFor(10ms);
    EXPECT_TRUE(deadline.Passed()) << "the wait never ended once the tests ran again";
}

// The disc lands at random, now and then over a square: the chaser's corner at the start.
TEST(ImageTest, ASquarePartlyBeneathTheDiscIsStillTheSquare) {
    const Rgb orange{255, 145, 0};
    const Rgb green{0, 247, 124};
    const struct {
        const char* name;
        int discLeft, discTop;  // of its 40 by 40 box; the square's box is 20 by 20 at (60, 60)
    } cases[] = {
        {"the disc elsewhere", 0, 0},
        {"over the square's lower right", 70, 70},
        {"over its upper left", 30, 30},
        {"over its left half", 40, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image{120, 120, std::vector<Rgb>(120 * 120, Rgb{0, 0, 0})};
        const auto paint = [&](int x, int y, Rgb color) { image.pixels[size_t(y) * 120 + size_t(x)] = color; };
        for (int y = 60; y < 80; ++y) {
            for (int x = 60; x < 80; ++x) paint(x, y, orange);
        }
        for (int y = c.discTop; y < c.discTop + 40; ++y) {
            for (int x = c.discLeft; x < c.discLeft + 40; ++x) {
                const double dx = x + 0.5 - (c.discLeft + 20);
                const double dy = y + 0.5 - (c.discTop + 20);
                if (dx * dx + dy * dy <= 400 && x < 120 && y < 120) paint(x, y, green);
            }
        }
        const Bounds square = SquareOf(image, orange, 20, green);
        ASSERT_FALSE(square.Empty());
        EXPECT_EQ(std::make_pair(square.left, square.top), std::make_pair(60, 60));
        EXPECT_EQ(std::make_pair(square.right, square.bottom), std::make_pair(79, 79));
    }
    // A pixel of another colour in the box is no part of the square.
    Image spoiled{40, 40, std::vector<Rgb>(40 * 40, Rgb{0, 0, 0})};
    for (int y = 10; y < 30; ++y) {
        for (int x = 10; x < 30; ++x) spoiled.pixels[size_t(y) * 40 + size_t(x)] = (x == 29 && y == 29) ? Rgb{1, 1, 1} : orange;
    }
    EXPECT_TRUE(SquareOf(spoiled, orange, 20, green).Empty());
}

// wlroots compositors such as labwc try only the first 33 X displays for their XWayland, and do
// not start without one; parallel cases start many X servers of their own.
TEST(XServerTest, ManyTestServersLeaveLabwcADisplayForItsXwayland) {
    if (!Compositor::Installed(Compositor::Kind::Labwc)) GTEST_SKIP() << "labwc is not installed";
    std::vector<std::unique_ptr<XServer>> servers;
    for (int i = 0; i < 34; ++i) servers.push_back(std::make_unique<XServer>("320x240x24"));
    EXPECT_NO_THROW(Compositor(servers.front()->Display(), Compositor::Kind::Labwc, Compositor::Xwayland::On));
}

}  // namespace
