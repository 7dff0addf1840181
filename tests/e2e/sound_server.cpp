#include "tests/e2e/sound_server.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace {

constexpr const char* kSink = "zarvex_test";
// The client name of the stream that keeps PulseAudio's null sink running.
constexpr const char* kKeeper = "zarvex-test-silence";

// Levels below this are quiet: well under the softest moment of an effect, well over what a
// silent stream's dither would be.
constexpr double kFaintLevel = 200;
// Windows this long make the level of a recording.
constexpr size_t kWindow = kRecordingRate / 200;  // 5 ms

}  // namespace

bool SoundServer::Installed(Kind kind) {
    if (!OnPath("pactl") || !OnPath("parec")) return false;
    if (kind == Kind::PulseAudio) return OnPath("pulseaudio");
    return OnPath("pipewire") && OnPath("wireplumber") && OnPath("pipewire-pulse") && OnPath("dbus-daemon");
}

SoundServer::SoundServer(Kind serverKind) : kind(serverKind) {
    const Deadline deadline = Deadline::In(std::chrono::seconds(20));
    const std::string pulseSocket = runtime.Path() + "/pulse/native";
    // Its settings and state go to the private folder, not the user's.
    Environment environment{{"XDG_RUNTIME_DIR", runtime.Path()},
                            {"HOME", runtime.Path()},
                            {"XDG_CONFIG_HOME", runtime.Path() + "/config"},
                            {"XDG_STATE_HOME", runtime.Path() + "/state"},
                            {"XDG_DATA_HOME", runtime.Path() + "/data"},
                            {"DISPLAY", std::nullopt}};
    if (kind == Kind::PulseAudio) {
        // No start-up script, so none of the machine's devices, and no cookie to share. The sink
        // mixes a stream that starts into what it rendered already by rewinding it, which its
        // monitor does not follow: there the recording would lose or repeat part of an effect.
        pulseServer.emplace(std::vector<std::string>{"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                                     "--disallow-exit", "-L",
                                                     "module-native-protocol-unix auth-anonymous=1", "-L",
                                                     std::string("module-null-sink norewinds=1 sink_name=") + kSink},
                            environment);
        WaitForSocket(pulseSocket, *pulseServer, deadline, "pulseaudio");
    } else {
        sessionBus.emplace(runtime.Path(), deadline);
        environment.emplace("DBUS_SESSION_BUS_ADDRESS", sessionBus->Address());
        pipewire.emplace(std::vector<std::string>{"pipewire"}, environment);
        WaitForSocket(runtime.Path() + "/pipewire-0", *pipewire, deadline, "pipewire");
        sessionManager.emplace(std::vector<std::string>{"wireplumber"}, environment);
        pulseServer.emplace(std::vector<std::string>{"pipewire-pulse"}, environment);
        WaitForSocket(pulseSocket, *pulseServer, deadline, "pipewire-pulse");
        OutputOf({"pactl", "load-module", "module-null-sink", std::string("sink_name=") + kSink},
                 ClientEnvironment());
    }
    if (kind == Kind::PulseAudio) {
        // PulseAudio's null sink hands its monitor nothing while no stream plays on it: a silent
        // one plays all along, with a short latency: with pacat's default of seconds the sink would
        // render that far ahead, and a new stream would be heard only that much later.
        keeper.emplace(std::vector<std::string>{"pacat", "--raw", "--format=s16le", "--channels=1", "--rate=48000",
                                                "--latency-msec=10",
                                                std::string("--device=") + kSink,
                                                std::string("--client-name=") + kKeeper, "/dev/zero"},
                       ClientEnvironment());
    }
    // Ready once the sink is there and is what a new stream plays on.
    while (OutputOf({"pactl", "get-default-sink"}, ClientEnvironment()).find(kSink) == std::string::npos) {
        if (deadline.Passed()) throw std::runtime_error("the sound server never took the null sink as its output");
        SleepFor(std::chrono::milliseconds(50));
    }
}

Environment SoundServer::ClientEnvironment() const {
    return {{"XDG_RUNTIME_DIR", runtime.Path()},
            {"PULSE_SERVER", "unix:" + runtime.Path() + "/pulse/native"},
            {"PULSE_RUNTIME_PATH", runtime.Path() + "/pulse"}};
}

Environment SoundServer::ForTheGame() const {
    Environment environment = ClientEnvironment();
    environment.emplace("SDL_AUDIODRIVER", std::nullopt);
    return environment;
}

std::vector<std::string> SoundServer::StreamApplications() const {
    std::istringstream listing(OutputOf({"pactl", "list", "sink-inputs"}, ClientEnvironment()));
    std::vector<std::string> names;
    const std::string key = "application.name = \"";
    for (std::string line; std::getline(listing, line);) {
        const size_t at = line.find(key);
        if (at == std::string::npos) continue;
        const size_t from = at + key.size();
        const std::string name = line.substr(from, line.rfind('"') - from);
        if (name != kKeeper) names.push_back(name);
    }
    return names;
}

void SoundServer::Kill() {
    for (auto* process : {&keeper, &pulseServer, &sessionManager, &pipewire}) {
        if (*process) (*process)->Kill();
    }
}

SoundServer::Recording::Recording(const SoundServer& server) : path(folder.Path() + "/monitor.raw") {
    Environment environment = server.ClientEnvironment();
    // Through standard output, which parec writes as the samples come.
    const std::vector<std::string> command{"sh", "-c", "exec parec \"$@\" >\"$0\"", path, "--raw",
                                           "--format=s16le", "--channels=1",
                                           "--rate=" + std::to_string(kRecordingRate), "--latency-msec=10",
                                           std::string("--device=") + kSink + ".monitor"};
    recorder.emplace(command, environment);
    // Recording once the first samples are in. PipeWire's PulseAudio server may name the sink's
    // monitor a moment after the sink, and a parec that came before it ends at once: it is
    // started again.
    const Deadline deadline = Deadline::In(std::chrono::seconds(10));
    while (std::filesystem::exists(path) ? std::filesystem::file_size(path) == 0 : true) {
        if (deadline.Passed()) throw std::runtime_error("parec did not start: " + recorder->LastWords());
        if (!recorder->Running()) {
            std::printf("parec ended before it recorded (%s); started again\n", recorder->LastWords().c_str());
            recorder.reset();
            recorder.emplace(command, environment);
        }
        SleepFor(std::chrono::milliseconds(20));
    }
}

std::vector<int16_t> SoundServer::Recording::Samples() const {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8));
    }
    return samples;
}

void PrintTo(SoundServer::Kind kind, std::ostream* out) {
    *out << (kind == SoundServer::Kind::PipeWire ? "PipeWire" : "PulseAudio");
}

double Burst::ShareAt(const std::vector<int16_t>& samples, double hertz) const {
    // The energy of the band against the whole, by the power of each frequency bin from a
    // quarter-semitone grid over the band and a coarse one over everything up to 8 kHz.
    const auto power = [&](double frequency) {
        double real = 0;
        double imaginary = 0;
        for (size_t i = 0; i < length; ++i) {
            const double angle = 2 * std::numbers::pi * frequency * double(i) / kRecordingRate;
            real += samples[start + i] * std::cos(angle);
            imaginary += samples[start + i] * std::sin(angle);
        }
        return real * real + imaginary * imaginary;
    };
    const double semitone = std::pow(2.0, 1.0 / 12);
    double band = 0;
    for (double f = hertz / semitone; f <= hertz * semitone; f *= std::pow(2.0, 1.0 / 48)) band += power(f) / f;
    double whole = 0;
    for (double f = 50; f <= 8000; f *= std::pow(2.0, 1.0 / 48)) whole += power(f) / f;
    return whole > 0 ? band / whole : 0;
}

std::vector<Burst> BurstsOf(const std::vector<int16_t>& samples, double gapMillis) {
    const size_t gapWindows = size_t(gapMillis * kRecordingRate / 1000) / kWindow;
    std::vector<Burst> bursts;
    size_t quietWindows = gapWindows;
    for (size_t window = 0; (window + 1) * kWindow <= samples.size(); ++window) {
        double energy = 0;
        for (size_t i = window * kWindow; i < (window + 1) * kWindow; ++i) energy += double(samples[i]) * samples[i];
        const bool loud = std::sqrt(energy / kWindow) > kFaintLevel;
        if (loud) {
            if (quietWindows >= gapWindows || bursts.empty()) {
                bursts.push_back({window * kWindow, 0, 0});
            }
            bursts.back().length = (window + 1) * kWindow - bursts.back().start;
            bursts.back().sounding += kWindow;
            quietWindows = 0;
        } else {
            ++quietWindows;
        }
    }
    // A click is no effect, and the shortest effect lasts 100 ms: SDL 2.0.18 on PulseAudio now
    // and then clicks for 10 ms as it starts to play.
    std::erase_if(bursts, [](const Burst& burst) { return burst.length < 6 * kWindow; });
    return bursts;
}
