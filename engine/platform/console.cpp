/*
 * Formats each message before taking the mutex, so that only its delivery is serialised.
 * SetConsoleSink takes the same mutex, so the sink is never swapped in the middle of a message.
 */
#include "engine/platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

void WriteToStandardOutput(std::string_view message) { WriteWhole(STDOUT_FILENO, message); }

std::mutex& ConsoleMutex() {
    static std::mutex mutex;
    return mutex;
}

ConsoleSink& CurrentSink() {
    static ConsoleSink sink = WriteToStandardOutput;
    return sink;
}

}  // namespace

bool WriteWhole(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void Print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // Formatting uses up an argument list, and the text takes two passes, so the length is
    // measured on a copy.
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string message;
    if (length > 0) {
        message.resize(static_cast<size_t>(length));
        std::vsnprintf(message.data(), message.size() + 1, format, arguments);
    }
    va_end(arguments);
    if (message.empty()) return;

    const std::lock_guard lock(ConsoleMutex());
    // The sink runs with the mutex held, and the mutex is not recursive: a sink must not call
    // Print or SetConsoleSink.
    CurrentSink()(message);
}

void SetConsoleSink(ConsoleSink sink) {
    const std::lock_guard lock(ConsoleMutex());
    CurrentSink() = sink ? std::move(sink) : ConsoleSink(WriteToStandardOutput);
}
