// Measures how long the render pass takes around a sound cue, on a real sound server (PipeWire
// with its session manager and its PulseAudio server, and PulseAudio itself, each on a private
// runtime folder): passes with a cue while the device is open, the pass of a cue that opens the
// device again after it closed at rest, and, with the server stopped (SIGSTOP, as a stalled server
// is), the longest gap between two passes over the second after such a cue. The real frame and
// rules run in this process with SDL's offscreen window, and each pass is timed around
// Game::Render, the work of one pass. Usage: reopen_probe [rounds] (default 10).
#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/platform/console.h"
#include "tests/e2e/sound_server.h"
#include "tests/key_events.h"
#include "zarvex/zarvex.h"

namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

double MillisOf(SteadyClock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

class Probe {
public:
    explicit Probe(SoundServer& server) : sound(server) {
        game.WindowWidth = 1280;
        game.WindowHeight = 720;
        game.WindowTitle = "Reopen probe";
        game.SoundEffects = ZarvexSoundEffects();
        game.World = world;
        game.CreateWindow();
        game.StartAfterTheFirstFrame();
    }
    ~Probe() { game.CloseWindow(game.Window); }

    // One pass, as the render loop makes it every 16 ms; gives how long it took.
    double Pass() {
        const SteadyClock::time_point start = SteadyClock::now();
        game.Render();
        const double took = MillisOf(SteadyClock::now() - start);
        std::this_thread::sleep_for(16ms);
        return took;
    }
    // Return, which starts the run, with its effect, and passes until that has been heard.
    void Start() {
        game.HandleEvent(Press(SDLK_RETURN));
        game.HandleEvent(Release(SDLK_RETURN));
        for (int i = 0; i < 40; ++i) Pass();
    }
    // Escape, which pauses or unpauses the run, each with its effect.
    void Escape() {
        game.HandleEvent(Press(SDLK_ESCAPE));
        game.HandleEvent(Release(SDLK_ESCAPE));
    }
    // Passes with the screen still, long past the two seconds after which the device closes.
    void Rest() {
        for (int i = 0; i < 160; ++i) Pass();
    }

    struct Round {
        double openCue = 0;     // the pass of a cue with the device open
        double reopenCue = 0;   // the pass of a cue after a rest, which opens the device again
        double stalledGap = 0;  // the longest from one pass's start to the next's, the server stopped
    };
    Round Measure() {
        Round round;
        Escape();  // paused, the device open
        round.openCue = Pass();
        Rest();
        Escape();  // unpaused: opens the device again
        round.reopenCue = Pass();
        for (int i = 0; i < 20; ++i) Pass();
        Escape();
        Rest();
        sound.Stall();
        Escape();
        SteadyClock::time_point last = SteadyClock::now();
        for (const SteadyClock::time_point end = last + 1s; SteadyClock::now() < end;) {
            Pass();
            const SteadyClock::time_point now = SteadyClock::now();
            round.stalledGap = std::max(round.stalledGap, MillisOf(now - last));
            last = now;
        }
        sound.Resume();
        for (int i = 0; i < 40; ++i) Pass();  // unpaused, and heard at last
        return round;
    }

private:
    SoundServer& sound;
    Game game;
    std::shared_ptr<ZarvexWorld> world = NewZarvexWorld(&game.Sounds);
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(const char* what, const std::vector<double>& values) {
    std::printf("  %-60s median %6.2f ms, worst %7.2f ms\n", what, Median(values),
                *std::max_element(values.begin(), values.end()));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    unsetenv("SDL_AUDIODRIVER");
    SetConsoleSink([](std::string_view) {});
    for (const SoundServer::Kind kind : {SoundServer::Kind::PipeWire, SoundServer::Kind::PulseAudio}) {
        if (!SoundServer::Installed(kind)) continue;
        SoundServer server(kind);
        const Environment forTheGame = server.ForTheGame();
        for (const auto& [name, value] : forTheGame) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
        }
        std::vector<double> openCue, reopenCue, stalledGap;
        {
            Probe probe(server);
            probe.Start();
            for (int round = 0; round < rounds; ++round) {
                const Probe::Round measured = probe.Measure();
                openCue.push_back(measured.openCue);
                reopenCue.push_back(measured.reopenCue);
                stalledGap.push_back(measured.stalledGap);
            }
        }
        std::printf("%s, %d rounds:\n", kind == SoundServer::Kind::PipeWire ? "PipeWire" : "PulseAudio", rounds);
        Report("the pass of a cue, the device open", openCue);
        Report("the pass of a cue that opens the device after a rest", reopenCue);
        Report("the longest gap between passes, a cue with the server stopped", stalledGap);
        std::fflush(stdout);
        // The next server starts in an environment of its own.
        for (const auto& [name, value] : forTheGame) unsetenv(name.c_str());
    }
}
