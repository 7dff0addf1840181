#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct SDL_AudioSpec;

// SDL's audio and its one device, started, opened, paused, resumed and closed on a thread of their
// own. A sound server that is slow to answer, or does not answer at all, holds back that thread
// alone: whoever asks for a change returns at once, and never waits for a frame's worth of it.
class SoundDevice {
public:
    enum class State { Closed, Paused, Playing };

    // What the thread has made of the asks so far.
    struct Report {
        State state = State::Closed;
        bool settled = true;        // the state is the one last asked for
        bool audioFailed = false;   // SDL's audio did not start: nothing more will happen
        uint64_t failedOpens = 0;
        std::string failure;        // why SDL's audio or the last open failed
        uint32_t id = 0;            // SDL's, of the open device
    };

    // Starts the thread, which starts SDL's audio once let go (on SDL 3, this does first) and
    // then does what is asked. `spec` is the device's, callback and all; `callbackData` is kept
    // alive for as long as the thread runs, which may be past this object's end.
    SoundDevice(const SDL_AudioSpec& spec, std::shared_ptr<void> callbackData);
    // Lets the thread start SDL's audio, which on SDL 2 reads SDL's hints; nothing may add to
    // them meanwhile (SDL's controllers do as they start), since SDL 2 guards them with no lock.
    void LetGo();
    // Closes the device and stops SDL's audio, waiting for that a second at most: past that, the
    // thread is left to finish on its own, and SDL's audio is not stopped. Gives whether the
    // thread has ended; once asked, it waits no more.
    bool Stop();
    ~SoundDevice() { Stop(); }
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Asks for `wanted` and returns at once. A device that fails to open stays closed, with
    // failedOpens counting it, until it is asked for again. A device closes with the callback's
    // data free for the asker: the audio thread that read it has ended.
    void Want(State wanted);
    Report Now() const;

private:
    struct Control {
        std::mutex lock;
        std::condition_variable changed;
        State wanted = State::Closed;  // guarded by lock, as the rest
        bool letGo = false;
        bool stopping = false;
        bool stopped = false;
        Report report;
    };
    // Gives why SDL's audio did not start; nothing where it did.
    static std::string StartSdlAudio();
    // SDL's audio did not start, or the thread did not: nothing more will happen.
    static void Fail(Control& control, const std::string& why);
    static void Run(std::shared_ptr<Control> control, SDL_AudioSpec spec, bool startAudio,
                    std::shared_ptr<void> callbackData);

    std::shared_ptr<Control> control = std::make_shared<Control>();
};
