#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/window/window_choice.h"

// The command line's choices for the window.
struct WindowOptions {
    std::optional<WindowSize> size;  // --window WIDTHxHEIGHT
    bool fullscreen = false;         // --fullscreen
    bool mute = false;               // --mute
};

// What the command line asks for: to play with these options, or only a text and a status.
struct ParsedOptions {
    WindowOptions window;
    // Set when the program is to print it and end instead of playing: the usage for --help (to
    // standard output, status 0), the version for --version (likewise), or a one-line error and
    // the usage for anything else (to standard error, status 2).
    std::optional<std::string> instead;
    int status = 0;
};

// Reads `arguments`, the program's own name first. `version` is what --version prints.
ParsedOptions ParseOptions(const std::vector<std::string>& arguments, const std::string& version);

// The player's choice at this start: the state file's, with the command line's over it.
WindowChoice ChooseWindow(const std::optional<WindowChoice>& saved, const WindowOptions& options);
