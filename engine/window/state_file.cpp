#include "engine/window/state_file.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "engine/platform/state_files.h"

namespace {

// Four short lines; anything much longer is not a file this wrote.
constexpr size_t kLargestFile = 256;

constexpr const char* kFormat = "width %lld\nheight %lld\nfullscreen %d\nmuted %d\n";

}  // namespace

std::string WindowStatePath(const std::string& program) { return StatePath(program, "window"); }

std::optional<WindowChoice> LoadWindowChoice(const std::string& path) {
    const std::optional<std::string> text = ReadSmallFile(path, kLargestFile);
    if (!text) return std::nullopt;

    // Exactly the lines that SaveWindowChoice writes, in its order: a name, a space and a number
    // each. A file from before the mute was kept ends after the third, and the sound is on.
    constexpr std::string_view kNames[4] = {"width", "height", "fullscreen", "muted"};
    constexpr size_t kOlderLines = 3;
    std::string_view rest(*text);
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
    char text[kLargestFile];
    std::snprintf(text, sizeof text, kFormat, static_cast<long long>(choice.size.width),
                  static_cast<long long>(choice.size.height), choice.fullscreen ? 1 : 0, choice.muted ? 1 : 0);
    ReplaceFile(path, text);
}
