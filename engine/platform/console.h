#pragma once

#include <functional>
#include <string_view>

// Formats a printf-style message completely, then hands it to the console sink in one piece.
// Messages from different threads are serialised and never mix. A failed write is ignored: the
// game has nobody to report it to and must keep running.
void Print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where whole messages go. The default writes each one to standard output with a single write(2).
using ConsoleSink = std::function<void(std::string_view message)>;

// Writes all of `text` to the file descriptor, finishing what a signal or a full pipe cut short;
// gives up on an error, and says whether all of it was written.
bool WriteWhole(int fd, std::string_view text);

// Replaces the sink (an empty sink restores standard output). Lets tests capture messages.
void SetConsoleSink(ConsoleSink sink);
