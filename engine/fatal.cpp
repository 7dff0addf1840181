/*
 * Ends the process with a report: both SDL forms word theirs through SdlFailureReport, and every
 * exit goes through ExitWithMessage, which writes before it ends the process.
 */
#include "engine/fatal.h"

#include <SDL.h>
#include <errno.h>  // program_invocation_short_name, a GNU extension
#include <unistd.h>

#include "engine/console.h"

void ExitWithSdlError(const std::string& what) { ExitWithMessage(SdlFailureReport(what, SDL_GetError())); }

void ExitWithSdlErrorAfterCleanUp(const std::string& what, SDL_Window* window) {
    // SDL_Quit may clear the error text, so the report is taken first.
    const std::string report = SdlFailureReport(what, SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_Quit();
    ExitWithMessage(report);
}

void ExitWithMessage(const std::string& message) {
    WriteWhole(STDERR_FILENO, std::string(program_invocation_short_name) + ": " + message + "\n");
    _exit(2);
}

std::string SdlFailureReport(const std::string& what, const char* sdlError) {
    // SDL_GetError gives an empty string when no error is set, which would leave a dangling colon.
    if (sdlError == nullptr || *sdlError == '\0') return what + " (SDL gave no reason)";
    return what + ": " + sdlError;
}
