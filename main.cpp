#include <csignal>

#include "engine/engine.h"
#include "zarvex/zarvex.h"

int main() {
    KeepStandardStreamsOpen();
    // A closed or abandoned standard output must not end the game: a failed write of a message
    // is simply ignored.
    std::signal(SIGPIPE, SIG_IGN);

    Game game;
    game.WindowWidth = 1280;
    game.WindowHeight = 720;
    game.WindowTitle = "Zarvex";
    game.World = NewZarvexWorld();

    Print("Press RETURN to start\n");
    game.Start();
    return 0;
}
