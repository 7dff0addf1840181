#pragma once

#include <string>

struct SDL_Window;

// These end the process with status 2 after writing a report to standard error. They skip static
// destructors, since the other thread may still be running.
//
// Reports `what` with SDL's error text.
[[noreturn]] void ExitWithSdlError(const char* what);

// The render thread's form: destroys the window and shuts SDL down before exiting.
[[noreturn]] void ExitWithSdlErrorAfterCleanUp(const char* what, SDL_Window* window);

// Reports `message` as it is.
[[noreturn]] void ExitWithMessage(const std::string& message);
