#include "engine/engine.h"
#include "zarvex/zarvex.h"

int main() {
    PrepareProcess();

    Game game;
    game.WindowWidth = 1280;
    game.WindowHeight = 720;
    game.WindowTitle = "Zarvex";
    game.World = NewZarvexWorld();
    game.ControllerKeys = ZarvexControllerKeys();

    Print("Press RETURN to start\n");
    game.Start();
    return 0;
}
