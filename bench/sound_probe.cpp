// Measures the game's sound with a real sound server (PipeWire, its session manager and its
// PulseAudio server, on a private runtime folder) and a null sink whose monitor is recorded:
// how long after the console line of a score, and of a death, its effect starts in the
// recording, over `runs` runs (default 20) of a score and a death each; and the game's CPU at
// rest on its start screen with the sound server, beside the figure without sound. The real
// binary plays in a private Xvfb, steered onto the disc by what its window shows. The delay
// includes the sound server's way to the monitor and the recorder's 10 ms reads, so the game's
// own share is smaller. Usage: sound_probe [runs]
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/sound_server.h"

namespace {

using namespace std::chrono_literals;

double MillisSince(Clock::time_point origin) {
    return std::chrono::duration<double, std::milli>(Clock::now() - origin).count();
}

// User and system CPU of process `pid` so far, in milliseconds.
double CpuMillisOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::stol(field);
    }
    return double(ticks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The game's CPU, in percent of one core, over `seconds` at rest on its start screen.
double RestingCpu(const XServer& server, const Environment& environment, int seconds) {
    GameProcess game(server.Display(), environment);
    game.WaitForOutput("Press RETURN to start\n", Deadline::In(10s));
    SleepFor(3s);  // past the window's start-up
    const double before = CpuMillisOf(game.Pid());
    SleepFor(std::chrono::seconds(seconds));
    return (CpuMillisOf(game.Pid()) - before) / (10.0 * seconds);
}

// The null sink's monitor, read as it comes, with the time each stretch of samples came in.
class TimedRecording {
public:
    TimedRecording(const Environment& client, Clock::time_point origin) {
        for (const auto& [name, value] : client) setenv(name.c_str(), value->c_str(), 1);
        recorder = popen("exec parec --raw --format=s16le --channels=1 --rate=48000 --latency-msec=10 "
                         "--device=zarvex_test.monitor",
                         "r");
        reader = std::thread([this, origin] {
            int16_t chunk[480];
            size_t count = 0;
            while ((count = fread(chunk, sizeof chunk[0], std::size(chunk), recorder)) > 0) {
                const std::lock_guard lock(guard);
                samples.insert(samples.end(), chunk, chunk + count);
                arrivals.push_back({samples.size(), MillisSince(origin)});
            }
        });
    }
    ~TimedRecording() {
        pclose(recorder);
        reader.join();
    }

    std::vector<int16_t> Samples() {
        const std::lock_guard lock(guard);
        return samples;
    }
    // When sample `index` was played, in milliseconds from the origin: when the stretch holding
    // it came in, less the samples after it in that stretch.
    double MillisOf(size_t index) {
        const std::lock_guard lock(guard);
        const auto stretch = std::upper_bound(arrivals.begin(), arrivals.end(), index,
                                              [](size_t i, const Arrival& a) { return i < a.samples; });
        if (stretch == arrivals.end()) return -1;
        return stretch->millis - double(stretch->samples - index) * 1000.0 / kRecordingRate;
    }

private:
    struct Arrival {
        size_t samples;  // recorded by then
        double millis;
    };
    FILE* recorder = nullptr;
    std::thread reader;
    std::mutex guard;
    std::vector<int16_t> samples;
    std::vector<Arrival> arrivals;
};

// Steers the player onto the disc until the game has printed `scores` scores, for 20 s at most.
void SteerToTheDisc(XClient& x, unsigned long window, GameProcess& game, size_t scores) {
    std::string held;
    for (const Deadline deadline = Deadline::In(20s); !deadline.Passed() && CountIn(game.Output(), "Score: ") < scores;
         SleepFor(10ms)) {
        SteerToward(x, x.Capture(window), kGreen, held);
    }
    if (!held.empty()) x.Release(held);
}

// A line of the game's output, and when it came.
struct Line {
    std::string text;
    double millis;
};

void PrintDelays(const char* what, std::vector<double> delays) {
    if (delays.empty()) {
        std::printf("%-6s no effects found\n", what);
        return;
    }
    std::sort(delays.begin(), delays.end());
    std::printf("%-6s %2zu effects: median %.1f ms, worst %.1f ms, best %.1f ms\n", what, delays.size(),
                delays[delays.size() / 2], delays.back(), delays.front());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
    XServer server;
    SoundServer sound(SoundServer::Kind::PipeWire);

    const double silent = RestingCpu(server, {{"SDL_AUDIODRIVER", "none"}}, 8);
    const double withSound = RestingCpu(server, sound.ForTheGame(), 8);
    std::printf("at rest: %.2f %% of a core with the sound server, %.2f %% without sound\n", withSound, silent);

    const Clock::time_point origin = Clock::now();
    TimedRecording recording(sound.ForTheGame(), origin);
    GameProcess game(server.Display(), sound.ForTheGame());
    XClient x(server.Display());
    game.WaitForOutput("Press RETURN to start\n", Deadline::In(10s));
    const unsigned long window = x.WaitForWindow("Zarvex", Deadline::In(10s));
    x.Focus(window);
    SleepFor(1s);

    // Each console line, with when it came: polled every millisecond.
    std::vector<Line> lines;
    std::atomic<bool> watching = true;
    std::thread watcher([&] {
        size_t seen = 0;
        while (watching) {
            const std::string output = game.Output();
            for (size_t end; (end = output.find('\n', seen)) != std::string::npos; seen = end + 1) {
                lines.push_back({output.substr(seen, end - seen), MillisSince(origin)});
            }
            SleepFor(1ms);
        }
    });
    size_t scored = 0;
    for (int run = 0; run < runs; ++run) {
        x.Tap("Return");
        SteerToTheDisc(x, window, game, ++scored);
        // Left alone, the chaser ends the run; a run it ended first scored nothing.
        for (const Deadline dead = Deadline::In(30s); !dead.Passed() && CountIn(game.Output(), "### Died.") <= size_t(run);
             SleepFor(20ms)) {
        }
        SleepFor(1200ms);  // the death's effect, and the quiet after it
    }
    watching = false;
    watcher.join();

    // Each score and death line is matched with the first burst to start after it. A line that
    // came while an earlier effect still sounded, as a death right after a score does, has its
    // effect run together with that one, and no onset of its own to measure.
    const std::vector<int16_t> samples = recording.Samples();
    const std::vector<Burst> bursts = BurstsOf(samples);
    std::vector<double> scores;
    std::vector<double> deaths;
    int runTogether = 0;
    for (const Line& line : lines) {
        const bool isScore = line.text.starts_with("Score: ");
        const bool isDeath = line.text.starts_with("### Died.");
        if (!isScore && !isDeath) continue;
        for (const Burst& burst : bursts) {
            const double onset = recording.MillisOf(burst.start);
            const double end = recording.MillisOf(burst.start + burst.length - 1);
            // A burst starts within its first 5 ms window: onsets are that precise.
            if (onset + 5 < line.millis && end < line.millis) continue;
            if (onset + 5 < line.millis) {
                ++runTogether;
            } else {
                (isScore ? scores : deaths).push_back(onset - line.millis);
            }
            break;
        }
    }
    PrintDelays("score", scores);
    PrintDelays("death", deaths);
    std::printf("%d effects ran together with the one before, unmeasured\n", runTogether);
    x.Close(window);
    game.WaitForExit(Deadline::In(10s));
    return 0;
}
