#include "engine/platform/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ConsoleTest, MessageIsFormattedWholeBeforeItIsWritten) {
    std::vector<std::string> messages;
    SetConsoleSink([&](std::string_view message) { messages.emplace_back(message); });
    Print("Unknown shape '%s' for entity %s.%s\n", "oval", "Kind", "name");
    Print("Score: %d\n", 12);
    SetConsoleSink(nullptr);
    EXPECT_EQ(messages, (std::vector<std::string>{"Unknown shape 'oval' for entity Kind.name\n", "Score: 12\n"}));
}

// Two threads print long lines through the real standard output, here a pipe: every line read
// back must be one message whole. Each message is far larger than the pipe holds, so the kernel
// takes it in several writes and only the console's serialisation keeps others out between them.
TEST(ConsoleTest, LinesFromTwoThreadsNeverInterleave) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int savedStdout = dup(STDOUT_FILENO);
    ASSERT_EQ(dup2(pipeEnds[1], STDOUT_FILENO), STDOUT_FILENO);
    close(pipeEnds[1]);

    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t count;
        while ((count = read(pipeEnds[0], buffer, sizeof buffer)) > 0) received.append(buffer, size_t(count));
    });
    const std::string as(100 * 1024, 'a');
    const std::string bs(100 * 1024, 'b');
    constexpr int kLinesEach = 40;
    std::thread writer([&] {
        for (int i = 0; i < kLinesEach; ++i) Print("%s\n", as.c_str());
    });
    for (int i = 0; i < kLinesEach; ++i) Print("%s\n", bs.c_str());
    writer.join();

    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
    reader.join();
    close(pipeEnds[0]);

    int linesOfA = 0;
    int linesOfB = 0;
    int mixedLines = 0;
    size_t start = 0;
    for (size_t end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string_view line(received.data() + start, end - start);
        if (line == as) {
            ++linesOfA;
        } else if (line == bs) {
            ++linesOfB;
        } else {
            ++mixedLines;
        }
    }
    EXPECT_EQ(mixedLines, 0);
    EXPECT_EQ(linesOfA, kLinesEach);
    EXPECT_EQ(linesOfB, kLinesEach);
    EXPECT_EQ(start, received.size());
}

}  // namespace
