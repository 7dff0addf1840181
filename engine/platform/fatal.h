#pragma once

#include <string>

struct SDL_Window;

// These end the process with status 2 after writing a report, headed by the program's name, to
// standard error. They skip static destructors, since the other thread may still be running.
//
// Reports that `what` failed, with SDL's error text.
[[noreturn]] void ExitWithSdlError(const std::string& what);

// The render thread's form: destroys the window and shuts SDL down before exiting.
[[noreturn]] void ExitWithSdlErrorAfterCleanUp(const std::string& what, SDL_Window* window);

// What the render thread's forms do first: end the threads of the frame's own that call SDL,
// which SDL_Quit must not pull from under. `cleanUp(data)` gives false where one could not be
// ended, and SDL is then left as it is. Set once, before the render thread starts.
void SetCleanUpBeforeSdlQuit(bool (*cleanUp)(void* data), void* data);

// The render thread's form for a failure that SDL does not report.
[[noreturn]] void ExitWithMessageAfterCleanUp(const std::string& message, SDL_Window* window);

// Reports `message` as it is.
[[noreturn]] void ExitWithMessage(const std::string& message);

// Writes `message`, headed by the program's name, to standard error in one write, and goes on.
void ReportToStandardError(const std::string& message);

// The report of a failed SDL call: `what` and SDL's error text, or, since some SDL failures set
// no text at all, the plain statement that SDL gave none.
std::string SdlFailureReport(const std::string& what, const char* sdlError);
