/*
 * Checks that the window's size, fullscreen and mute survive being saved and loaded, and that
 * whatever else lies at the path gives no choice instead of an error or a wait. The tests work on
 * real files in a temporary folder of their own, some written by a save and some by hand. The path
 * itself is worked out from the environment, which its test changes and puts back.
 */
#include "engine/window/state_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class StateFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in this very string, so afterwards it holds the folder's
        // name.
        std::string pattern = (std::filesystem::temp_directory_path() / "zarvex-state-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // The zarvex folder does not exist yet, so the first save of a test has to create it.
        path = folder + "/zarvex/window";
    }
    void TearDown() override {
        // The owner needs write permission on a folder to remove what is in it.
        chmod(folder.c_str(), 0700);
        std::filesystem::remove_all(folder);
    }
    void Write(const std::string& text) {
        std::filesystem::create_directories(folder + "/zarvex");
        // The stream is a temporary: it is closed at the end of the statement, so the text is in
        // the file before anything loads it.
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string folder;
    std::string path;
};

TEST_F(StateFileTest, ASavedChoiceComesBackAndAnythingElseGivesNothing) {
    SaveWindowChoice(path, {{960, 540}, true});
    EXPECT_EQ(LoadWindowChoice(path), (WindowChoice{{960, 540}, true}));
    SaveWindowChoice(path, {{1280, 720}, false, true});
    EXPECT_EQ(LoadWindowChoice(path), (WindowChoice{{1280, 720}, false, true}));
    // A file from before the mute was kept has three lines, and the sound on.
    Write("width 1000\nheight 562\nfullscreen 1\n");
    EXPECT_EQ(LoadWindowChoice(path), (WindowChoice{{1000, 562}, true, false}));

    // One bad line refuses the whole file, even after three good ones. The garbage is written as
    // two strings because E is a hex digit and would otherwise become part of the \x7f before it.
    const struct {
        const char* name;
        std::string text;
    } broken[] = {
        {"empty", ""},
        {"truncated", "width 1280\nheight 72"},
        {"without its last line", "width 1280\nheight 720\n"},
        {"garbage", "\x7f" "ELF\x02\x01\x01"},
        {"lines in another order", "height 720\nwidth 1280\nfullscreen 0\n"},
        {"a negative size", "width -1280\nheight 720\nfullscreen 0\n"},
        {"too small", "width 100\nheight 720\nfullscreen 0\n"},
        {"too large", "width 99999\nheight 720\nfullscreen 0\n"},
        {"overflowing", "width 99999999999999999999\nheight 720\nfullscreen 0\n"},
        {"fullscreen neither 0 nor 1", "width 1280\nheight 720\nfullscreen 2\n"},
        {"something after it", "width 1280\nheight 720\nfullscreen 0\nmore\n"},
        {"muted neither 0 nor 1", "width 1280\nheight 720\nfullscreen 0\nmuted 2\n"},
        {"something after the mute", "width 1280\nheight 720\nfullscreen 0\nmuted 0\nmore\n"},
        {"huge", "width 1280\nheight 720\nfullscreen 0\n" + std::string(1 << 20, '\n')},
    };
    for (const auto& file : broken) {
        SCOPED_TRACE(file.name);
        Write(file.text);
        EXPECT_EQ(LoadWindowChoice(path), std::nullopt);
    }
    std::filesystem::remove(path);
    EXPECT_EQ(LoadWindowChoice(path), std::nullopt) << "missing";
    EXPECT_EQ(LoadWindowChoice(""), std::nullopt) << "no path";
}

// Read without waiting: a blocking open of a FIFO waits for a writer for ever, and the window
// would never show.
TEST_F(StateFileTest, AFifoOrADeviceInItsPlaceGivesNothingAtOnce) {
    std::filesystem::create_directories(folder + "/zarvex");
    const std::string fifo = folder + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // An empty target stands for a FIFO at the path itself, the others for a link placed there.
    const struct {
        const char* name;
        std::string target;
    } strange[] = {{"a FIFO", ""}, {"a link to a FIFO", fifo}, {"a link to a device", "/dev/zero"}};
    for (const auto& file : strange) {
        SCOPED_TRACE(file.name);
        // Removes the link and not what it points to. In the first round there is nothing to
        // remove, which is no error.
        std::filesystem::remove(path);
        if (file.target.empty()) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        } else {
            std::filesystem::create_symlink(file.target, path);
        }
        // The FIFO has no writer, and /dev/zero has no end, so reading it until the end would not
        // finish either.
        EXPECT_EQ(LoadWindowChoice(path), std::nullopt);
    }
    // The next save replaces it with a file.
    SaveWindowChoice(path, {{960, 540}, false});
    // The path was last a link to /dev/zero. A save written through the link would be lost in the
    // device, and this load would find nothing.
    EXPECT_EQ(LoadWindowChoice(path), (WindowChoice{{960, 540}, false}));
}

TEST_F(StateFileTest, AFileThatCannotBeWrittenIsSkippedAndTheOldOneStaysWhole) {
    SaveWindowChoice(path, {{960, 540}, false});
    if (geteuid() != 0) {
        // A read-only folder: root writes there anyway, so only others can try this.
        chmod((folder + "/zarvex").c_str(), 0500);
        // The old file could still be opened for writing, as the folder's mode governs only
        // creating, renaming and removing. A save that wrote in place would therefore succeed and
        // fail the check below.
        SaveWindowChoice(path, {{1280, 720}, true});
        // Put back for the cleanup too, which resets the outer folder alone.
        chmod((folder + "/zarvex").c_str(), 0700);
        EXPECT_EQ(LoadWindowChoice(path), (WindowChoice{{960, 540}, false}));
    }
    // A folder with something in it, where the file should be, is never taken away.
    const std::string blocked = folder + "/blocked/window";
    // The folder inside keeps the one at the path from being empty, so that it cannot be removed
    // as an empty folder either.
    std::filesystem::create_directories(blocked + "/kept");
    SaveWindowChoice(blocked, {{1280, 720}, true});
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    // Nothing is left behind either way.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder + "/blocked")) ++entries;
    // The one entry is the folder itself. A temporary file left by the failed save would make it
    // two.
    EXPECT_EQ(entries, 1u);
    // An empty path has nowhere to save to. The call just has to return.
    SaveWindowChoice("", {{1280, 720}, true});
}

TEST(StateFilePathTest, TheStateHomeOrTheHome) {
    // With neither variable the path is empty, which loading and saving take as having no file.
    const struct {
        const char* name;
        const char* stateHome;
        const char* home;
        const char* expected;
    } cases[] = {
        {"state home", "/s", "/h", "/s/zarvex/window"},
        {"home only", nullptr, "/h", "/h/.local/state/zarvex/window"},
        {"a relative state home is ignored", "s", "/h", "/h/.local/state/zarvex/window"},
        {"neither", nullptr, nullptr, ""},
    };
    const char* savedState = getenv("XDG_STATE_HOME");
    const char* savedHome = getenv("HOME");
    // Copied because setenv and unsetenv may invalidate what getenv returned. The pointers are
    // later compared with null alone, to tell a variable that was unset from an empty one.
    const std::string oldState = savedState ? savedState : "", oldHome = savedHome ? savedHome : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.stateHome ? setenv("XDG_STATE_HOME", c.stateHome, 1) : unsetenv("XDG_STATE_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        EXPECT_EQ(WindowStatePath("zarvex"), c.expected);
    }
    // Later tests in this process see the same environment, so a variable that was unset is unset
    // again and not left empty.
    savedState ? setenv("XDG_STATE_HOME", oldState.c_str(), 1) : unsetenv("XDG_STATE_HOME");
    savedHome ? setenv("HOME", oldHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
