/*
 * Prepares the process and reads the command line, then either prints the text that came of it and
 * ends with its status, or fills in a Game and starts it.
 */
#include "engine/engine.h"
#include "zarvex/zarvex.h"

int main(int argc, char** argv) {
    PrepareProcess();
    const ParsedOptions options = ParseOptions({argv, argv + argc}, ZARVEX_VERSION);
    if (options.instead) {
        WriteWhole(options.status == 0 ? 1 : 2, *options.instead);
        return options.status;
    }

    Game game;
    game.WindowWidth = 1280;
    game.WindowHeight = 720;
    game.WindowTitle = "Zarvex";
    game.WindowStateFile = WindowStatePath("zarvex");
    // Reads the path set just above; where the state file is missing or refused, the options go
    // over the defaults.
    game.Opening = ChooseWindow(LoadWindowChoice(game.WindowStateFile), options.window);
    auto world = NewZarvexWorld(&game.Sounds);
    world->BestFile = std::make_shared<BestScoreFile>(BestScorePath());
    world->BestScore = world->BestFile->Load();
    world->Work = &game.Work;
    game.World = world;
    game.ControllerKeys = ZarvexControllerKeys();
    game.KeyboardKeys = ZarvexKeyboardKeys();
    game.SoundEffects = ZarvexSoundEffects();

    Print("Press RETURN to start\n");
    game.Start();
    return 0;
}
