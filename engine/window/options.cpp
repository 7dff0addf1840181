/*
 * Turns the command line into window options, or into a text and a status for the caller to print
 * and end with, and lays those options over the choice saved earlier. ParseOptions goes through
 * the arguments once, left to right; the first --help, --version or error ends the walk, and
 * whatever follows it is not looked at. A size gets into the options only through ParseSize, which
 * refuses one outside the window limits, so ChooseWindow takes it without checking again.
 */
#include "engine/window/options.h"

#include <errno.h>  // program_invocation_short_name, a GNU extension

#include <charconv>

namespace {

std::string Usage(const std::string& program) {
    return "Usage: " + program +
           " [OPTION]...\n"
           "\n"
           "  --fullscreen           start in fullscreen\n"
           "  --mute                 start with the sound muted\n"
           "  --window WIDTHxHEIGHT  start in a window of this size, in pixels\n"
           "  --help                 show this help and end\n"
           "  --version              show the version and end\n"
           "\n"
           "F11 or Alt+Return toggles fullscreen while playing, and M the sound. The window's size,\n"
           "fullscreen and the mute are kept for the next start in $XDG_STATE_HOME/" +
           program + "/window\n(by default ~/.local/state/" + program + "/window).\n";
}

bool ParseNumber(std::string_view text, int64_t& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars stops without an error at the first character that is no part of the number, so
    // the end is checked too: "960px" reads as 960 but leaves "px" and is refused. Empty text and
    // numbers beyond int64_t come back as errors.
    return error == std::errc{} && end == text.data() + text.size();
}

// "WIDTHxHEIGHT", each between the smallest and the largest window.
std::optional<WindowSize> ParseSize(std::string_view text) {
    // Only the first x splits: "960x540x2" leaves "540x2" as the height, which ParseNumber
    // refuses.
    const size_t by = text.find('x');
    if (by == std::string_view::npos) return std::nullopt;
    WindowSize size;
    if (!ParseNumber(text.substr(0, by), size.width) || !ParseNumber(text.substr(by + 1), size.height)) {
        return std::nullopt;
    }
    if (size.width < kSmallestWindow.width || size.height < kSmallestWindow.height ||
        size.width > kLargestWindow.width || size.height > kLargestWindow.height) {
        return std::nullopt;
    }
    return size;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& arguments, const std::string& version) {
    // The name the program was started by; an empty command line has none, and then the process's.
    const std::string program = arguments.empty() ? std::string(program_invocation_short_name)
                                                  : arguments.front().substr(arguments.front().rfind('/') + 1);
    ParsedOptions parsed;
    const auto fail = [&](const std::string& error) {
        parsed.instead = program + ": " + error + "\n" + Usage(program);
        parsed.status = 2;
        return parsed;
    };
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help") {
            parsed.instead = Usage(program);
            return parsed;
        }
        if (argument == "--version") {
            parsed.instead = program + " " + version + "\n";
            return parsed;
        }
        if (argument == "--fullscreen") {
            parsed.window.fullscreen = true;
            continue;
        }
        if (argument == "--mute") {
            parsed.window.mute = true;
            continue;
        }
        if (argument == "--window" || argument.starts_with("--window=")) {
            std::string value;
            if (argument == "--window") {
                if (i + 1 == arguments.size()) return fail("--window needs a size, such as 960x540");
                // Stepping i takes the value out of the walk, so it is not read as an option next;
                // "--window --mute" therefore fails with "--mute" as a bad size.
                value = arguments[++i];
            } else {
                value = argument.substr(std::string("--window=").size());
            }
            parsed.window.size = ParseSize(value);
            if (!parsed.window.size) {
                return fail("'" + value + "' is not a window size: WIDTHxHEIGHT, from " +
                            std::to_string(kSmallestWindow.width) + "x" + std::to_string(kSmallestWindow.height) +
                            " to " + std::to_string(kLargestWindow.width) + "x" +
                            std::to_string(kLargestWindow.height));
            }
            continue;
        }
        return fail("unknown option '" + argument + "'");
    }
    return parsed;
}

WindowChoice ChooseWindow(const std::optional<WindowChoice>& saved, const WindowOptions& options) {
    // With nothing saved this is 0 by 0, which leaves the size to the game.
    WindowChoice choice = saved.value_or(WindowChoice{});
    // A size asked for is a window of that size; --fullscreen is fullscreen whatever was saved.
    if (options.size) {
        choice.size = *options.size;
        choice.fullscreen = false;
    }
    // Comes after the size, which clears fullscreen: with both options given, the game starts in
    // fullscreen and keeps the size asked for as its size as a window.
    if (options.fullscreen) choice.fullscreen = true;
    if (options.mute) choice.muted = true;
    return choice;
}
