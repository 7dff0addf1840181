#include "zarvex/best_score.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/zarvex/zarvex_test.h"

namespace {

class BestScoreTest : public ZarvexTest {
protected:
    void SetUp() override {
        ZarvexTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "zarvex-best-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        path = folder + "/zarvex/best";
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        ZarvexTest::TearDown();
    }
    void Write(const std::string& text) {
        std::filesystem::create_directories(folder + "/zarvex");
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Read() const {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // What `write` puts on standard error.
    template <typename Write>
    static std::string StandardErrorOf(Write write) {
        char name[] = "/tmp/zarvex-stderr-XXXXXX";
        const int capture = mkstemp(name);
        unlink(name);
        const int saved = dup(STDERR_FILENO);
        dup2(capture, STDERR_FILENO);
        write();
        dup2(saved, STDERR_FILENO);
        close(saved);
        std::string text(4096, '\0');
        text.resize(size_t(std::max<ssize_t>(0, pread(capture, text.data(), text.size(), 0))));
        close(capture);
        return text;
    }

    std::string folder;
    std::string path;
};

TEST_F(BestScoreTest, AnythingButAFileThisWroteIsABestOf0AndTheNextBestIsWrittenProperly) {
    const struct {
        const char* name;
        std::string text;
        int64_t best;
    } files[] = {
        {"kept", "42\n", 42},
        {"empty", "", 0},
        {"truncated", "4", 0},
        {"garbage", "forty-two\n", 0},
        {"a number and more", "42 43\n", 0},
        {"negative", "-42\n", 0},
        {"signed", "+42\n", 0},
        {"absurd", "99999999999999\n", 0},
        {"past 64 bits", "99999999999999999999999\n", 0},
        {"huge", std::string(1 << 20, '7') + "\n", 0},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        Write(file.text);
        BestScoreFile best(path);
        EXPECT_EQ(best.Load(), file.best);
        best.Keep(file.best + 5);
        EXPECT_EQ(Read(), std::to_string(file.best + 5) + "\n");
    }
    std::filesystem::remove_all(folder + "/zarvex");
    EXPECT_EQ(BestScoreFile(path).Load(), 0) << "missing";
    BestScoreFile(path).Keep(3);
    EXPECT_EQ(Read(), "3\n") << "the folder made";

    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    EXPECT_EQ(BestScoreFile(path).Load(), 0) << "an empty folder in its place";
    BestScoreFile(path).Keep(4);
    EXPECT_EQ(Read(), "4\n") << "an empty folder in its place";

    std::filesystem::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(BestScoreFile(path).Load(), 0) << "a FIFO, read without waiting for a writer";
}

TEST_F(BestScoreTest, ALowerScoreOrASecondGameNeverLowersIt) {
    BestScoreFile first(path);
    BestScoreFile second(path);
    EXPECT_EQ(second.Load(), 0);
    first.Keep(100);
    // The second game started before the first one's best, and beats only its own.
    second.Keep(50);
    EXPECT_EQ(Read(), "100\n");
    first.Keep(99);
    first.Keep(0);
    first.Keep(-5);
    EXPECT_EQ(Read(), "100\n");
    second.Keep(101);
    EXPECT_EQ(Read(), "101\n");
}

// Two games that keep rising scores at once, each between the other's read and rename: the
// highest stays. Each writes through a process of its own, as two games would.
TEST_F(BestScoreTest, TwoGamesWritingAtOnceKeepTheHigher) {
    constexpr int kWrites = 300;
    BestScoreFile(path).Keep(1);
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t started = fork();
        ASSERT_GE(started, 0);
        if (started == 0) {
            BestScoreFile best(path);
            // One writes the even scores, the other the odd ones, both up to the same top.
            for (int score = 2 + writer; score <= 2 * kWrites + 1; score += 2) best.Keep(score);
            _exit(0);
        }
    }
    // Watched all along: a best once there never gives way to a lower one.
    int64_t highest = 0;
    int lowered = 0;
    for (int ended = 0; ended < 2;) {
        const int64_t now = BestScoreFile(path).Load();
        if (now < highest) ++lowered;
        highest = std::max(highest, now);
        int status = 0;
        const pid_t writer = waitpid(-1, &status, WNOHANG);
        if (writer > 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ++ended;
        }
    }
    EXPECT_EQ(lowered, 0);
    EXPECT_EQ(Read(), std::to_string(2 * kWrites + 1) + "\n");
}

TEST_F(BestScoreTest, AFolderThatCannotHoldItIsSaidOnceAndTheGamePlaysOn) {
    // A file where the folder should be: even root cannot make a folder there.
    std::ofstream(folder + "/zarvex") << "not a folder\n";
    BestScoreFile best(path);
    EXPECT_EQ(best.Load(), 0);
    const std::string said = StandardErrorOf([&] {
        best.Keep(5);
        best.Keep(6);
    });
    EXPECT_EQ(said, program_invocation_short_name + std::string(": cannot keep the best score in ") + path +
                        ": Not a directory\n");
}

// A death that beats the best has it written while the game goes on: not at quit.
TEST_F(BestScoreTest, ADeathThatBeatsTheBestIsKeptAtOnce) {
    Game game;
    auto world = RunningWorld();
    world->BestFile = std::make_shared<BestScoreFile>(path);
    world->BestScore = 2;
    world->Work = &game.Work;
    game.World = world;
    world->Player->Points = 3;
    world->Died();
    EXPECT_TRUE(world->IsNewBest);
    EXPECT_EQ(world->BestScore, 3);
    // The work is handed on at the end of the tick it was asked in.
    world->IsPaused = true;
    game.Tick();
    for (int wait = 0; wait < 200 && Read() != "3\n"; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Read(), "3\n");
    // A death below the best is no new best, and asks for nothing.
    world->Player->Points = 1;
    world->IsNewBest = false;
    world->Died();
    EXPECT_FALSE(world->IsNewBest);
    EXPECT_EQ(world->BestScore, 3);
}

}  // namespace
