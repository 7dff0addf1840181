#include "engine/window/state_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "engine/platform/console.h"

namespace {

// Four short lines; anything much longer is not a file this wrote.
constexpr size_t kLargestFile = 256;

constexpr const char* kFormat = "width %lld\nheight %lld\nfullscreen %d\nmuted %d\n";

}  // namespace

std::string WindowStatePath(const std::string& program) {
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    // XDG's base directories are absolute paths; a relative one is to be ignored.
    if (stateHome != nullptr && stateHome[0] == '/') return std::string(stateHome) + "/" + program + "/window";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/" + program + "/window";
    return "";
}

std::optional<WindowChoice> LoadWindowChoice(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return std::nullopt;
    char text[kLargestFile + 1];
    const size_t length = std::fread(text, 1, sizeof text, file);
    std::fclose(file);
    if (length > kLargestFile) return std::nullopt;
    text[length] = '\0';

    // Exactly the lines that SaveWindowChoice writes, in its order: a name, a space and a number
    // each. A file from before the mute was kept ends after the third, and the sound is on.
    constexpr std::string_view kNames[4] = {"width", "height", "fullscreen", "muted"};
    constexpr size_t kOlderLines = 3;
    std::string_view rest(text, length);
    int64_t values[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        if (i == kOlderLines && rest.empty()) break;
        const size_t end = rest.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        if (!line.starts_with(kNames[i]) || line.size() <= kNames[i].size() + 1 || line[kNames[i].size()] != ' ') {
            return std::nullopt;
        }
        const std::string_view number = line.substr(kNames[i].size() + 1);
        const auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), values[i]);
        if (error != std::errc{} || last != number.data() + number.size()) return std::nullopt;
    }
    const auto [width, height, fullscreen, muted] = values;
    const bool sizeMakesSense = width >= kSmallestWindow.width && height >= kSmallestWindow.height &&
                                width <= kLargestWindow.width && height <= kLargestWindow.height;
    const auto isFlag = [](int64_t value) { return value == 0 || value == 1; };
    if (!rest.empty() || !sizeMakesSense || !isFlag(fullscreen) || !isFlag(muted)) return std::nullopt;
    return WindowChoice{{width, height}, fullscreen == 1, muted == 1};
}

void SaveWindowChoice(const std::string& path, const WindowChoice& choice) {
    if (path.empty()) return;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    char text[kLargestFile];
    std::snprintf(text, sizeof text, kFormat, static_cast<long long>(choice.size.width),
                  static_cast<long long>(choice.size.height), choice.fullscreen ? 1 : 0, choice.muted ? 1 : 0);
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return;
    const bool written = WriteWhole(fd, text) && fsync(fd) == 0;
    if (close(fd) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
}
