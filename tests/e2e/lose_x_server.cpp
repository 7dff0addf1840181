// Loaded into the game with LD_PRELOAD: as the game asks SDL for its window, after SDL_Init has
// opened SDL's connection to the X server, kills the server whose process ID
// ZARVEX_TEST_KILL_X_SERVER names and waits for it to be gone. So the window is made over a
// connection that has just broken, the moment a server can be lost in a player's session that
// no test could otherwise catch on purpose.

#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

struct SDL_Window;

namespace {

// Whether the process is gone: ended, its files and so its sockets closed, and only a zombie
// left for its parent to reap, or not there at all.
bool Gone(pid_t pid) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (stat == nullptr) return true;
    char state = '?';
    // The state follows the command's name, which is in parentheses.
    const bool read = std::fscanf(stat, "%*d (%*[^)]) %c", &state) == 1;
    std::fclose(stat);
    return read && (state == 'Z' || state == 'X');
}

void KillTheServer() {
    const char* named = std::getenv("ZARVEX_TEST_KILL_X_SERVER");
    if (named == nullptr) return;
    const auto pid = static_cast<pid_t>(std::atol(named));
    if (pid <= 0 || kill(pid, SIGKILL) != 0) return;
    // 10 s at most, so that a server that cannot die does not hang the game.
    for (int waited = 0; !Gone(pid) && waited < 10000; ++waited) usleep(1000);
}

}  // namespace

extern "C" SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, uint32_t flags) {
    KillTheServer();
    using CreateWindow = SDL_Window* (*)(const char*, int, int, int, int, uint32_t);
    static const auto sdlCreateWindow = reinterpret_cast<CreateWindow>(dlsym(RTLD_NEXT, "SDL_CreateWindow"));
    return sdlCreateWindow(title, x, y, w, h, flags);
}
