#include "engine/fatal.h"

#include <SDL.h>
#include <unistd.h>

#include "engine/console.h"

namespace {

std::string Report(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

}  // namespace

void ExitWithSdlError(const char* what) { ExitWithMessage(Report(what)); }

void ExitWithSdlErrorAfterCleanUp(const char* what, SDL_Window* window) {
    // SDL_Quit may clear the error text, so the report is taken first.
    const std::string report = Report(what);
    SDL_DestroyWindow(window);
    SDL_Quit();
    ExitWithMessage(report);
}

void ExitWithMessage(const std::string& message) {
    WriteWhole(STDERR_FILENO, "zarvex: " + message + "\n");
    _exit(2);
}
