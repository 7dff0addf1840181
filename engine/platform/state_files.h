#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where `program` keeps its state file `name`: $XDG_STATE_HOME/PROGRAM/NAME, or
// ~/.local/state/PROGRAM/NAME; empty where there is neither a state home nor a home.
std::string StatePath(const std::string& program, const std::string& name);

// The contents of the regular file at `path`, or nothing where it is missing, unreadable, larger
// than `largest` bytes or no regular file at all. Never waits: a FIFO or a device there is not read.
std::optional<std::string> ReadSmallFile(const std::string& path, size_t largest);

// Puts `text` at `path` whole or not at all: a temporary file beside it, flushed to the disc, then
// a rename over the old one. The folder is made where it is missing, and an empty folder in the
// file's place is taken away. Gives the reason where it failed, and nothing where it did not.
std::optional<std::string> ReplaceFile(const std::string& path, std::string_view text);
