#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

// A sound server of its own on a private runtime folder, as a desktop runs it, with a null sink
// as its only output: PipeWire with its session manager and its PulseAudio server, or
// PulseAudio itself. Everything it started stops when it goes.
class SoundServer {
public:
    enum class Kind { PipeWire, PulseAudio };
    static bool Installed(Kind kind);

    explicit SoundServer(Kind kind);

    // What the game's environment needs to play through it, and nothing else: no sound driver
    // chosen, so that SDL finds the server as it would on a desktop.
    Environment ForTheGame() const;
    // The application names of the streams that play on it now.
    std::vector<std::string> StreamApplications() const;
    // Kills the server at once, as a crash does, with what it started.
    void Kill();
    // The server that the game's sound talks to stops answering, as a busy or swapping one does,
    // until Resume.
    void Stall() { pulseServer->Pause(); }
    void Resume() { pulseServer->Resume(); }

    // What reaches the null sink, recorded from its monitor from now on: mono, 16 bits, at
    // kRecordingRate.
    class Recording {
    public:
        explicit Recording(const SoundServer& server);
        // Everything recorded so far.
        std::vector<int16_t> Samples() const;

    private:
        TemporaryFolder folder;
        std::string path;
        std::optional<HelperProcess> recorder;
    };

private:
    Environment ClientEnvironment() const;

    Kind kind;
    TemporaryFolder runtime;
    std::optional<SessionBus> sessionBus;
    std::optional<HelperProcess> pipewire;
    std::optional<HelperProcess> sessionManager;
    std::optional<HelperProcess> pulseServer;
    std::optional<HelperProcess> keeper;
};

void PrintTo(SoundServer::Kind kind, std::ostream* out);

inline constexpr int kRecordingRate = 48000;

// A stretch of sound in a recording, set apart from others by silence.
struct Burst {
    size_t start = 0;  // samples
    size_t length = 0;
    // How much of it sounds. A stream that the sound server ran dry of, its player stalled on a
    // busy machine, has short silences in the middle of an effect, which lengthen the burst but
    // not its sound.
    size_t sounding = 0;
    // The share of its energy within a semitone either side of `hertz`, from 0 to 1.
    double ShareAt(const std::vector<int16_t>& samples, double hertz) const;
    double Millis() const { return double(length) * 1000 / kRecordingRate; }
    double SoundingMillis() const { return double(sounding) * 1000 / kRecordingRate; }
};

// The bursts of `samples`: louder than a faint level for at least 30 ms, apart from the next by
// at least `gapMillis` of quiet.
std::vector<Burst> BurstsOf(const std::vector<int16_t>& samples, double gapMillis = 40);
