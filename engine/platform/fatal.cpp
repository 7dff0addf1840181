#include "engine/platform/fatal.h"

#include <SDL.h>
#include <errno.h>  // program_invocation_short_name, a GNU extension
#include <unistd.h>

#include <atomic>

#include "engine/platform/console.h"

namespace {

bool (*cleanUpBeforeSdlQuit)(void*) = nullptr;
void* cleanUpData = nullptr;

}  // namespace

void SetCleanUpBeforeSdlQuit(bool (*cleanUp)(void* data), void* data) {
    cleanUpBeforeSdlQuit = cleanUp;
    cleanUpData = data;
}

void ExitWithSdlError(const std::string& what) { ExitWithMessage(SdlFailureReport(what, SDL_GetError())); }

void ExitWithSdlErrorAfterCleanUp(const std::string& what, SDL_Window* window) {
    // SDL_Quit may clear the error text, so the report is taken first.
    ExitWithMessageAfterCleanUp(SdlFailureReport(what, SDL_GetError()), window);
}

void ExitWithMessageAfterCleanUp(const std::string& message, SDL_Window* window) {
    const bool mayQuit = cleanUpBeforeSdlQuit == nullptr || cleanUpBeforeSdlQuit(cleanUpData);
    SDL_DestroyWindow(window);
    if (mayQuit) SDL_Quit();
    ExitWithMessage(message);
}

void ExitWithMessage(const std::string& message) {
    // Two threads can meet one failure at once, as the render thread and the compositor's watch
    // both find a lost compositor: the first reports it and ends the process, the other waits
    // for that end.
    static std::atomic<bool> ending = false;
    if (ending.exchange(true)) {
        for (;;) pause();
    }
    ReportToStandardError(message);
    _exit(2);
}

void ReportToStandardError(const std::string& message) {
    WriteWhole(STDERR_FILENO, std::string(program_invocation_short_name) + ": " + message + "\n");
}

std::string SdlFailureReport(const std::string& what, const char* sdlError) {
    if (sdlError == nullptr || *sdlError == '\0') return what + " (SDL gave no reason)";
    return what + ": " + sdlError;
}
