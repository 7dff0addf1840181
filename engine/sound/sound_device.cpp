#include "engine/sound/sound_device.h"

#include <SDL.h>

#include <chrono>
#include <utility>

#include "engine/platform/fatal.h"
#include "engine/platform/sdl_version.h"

namespace {

// Long enough for a server that answers at all; short enough that a quit still feels like one.
constexpr auto kLongestWaitAtTheEnd = std::chrono::seconds(1);

}  // namespace

SoundDevice::SoundDevice(const SDL_AudioSpec& spec, std::shared_ptr<void> callbackData) {
    // SDL 3's event pump reads what the start of its audio writes, unguarded: there SDL's audio
    // starts here, before the render thread pumps events, and a sound server that stalls then
    // holds back the start. SDL 2's event pump reads none of it.
    const bool startHere = !SdlAudioStartsBesideTheEventPump();
    if (startHere) {
        if (const std::string failure = StartSdlAudio(); !failure.empty()) {
            Fail(*control, failure);
            return;
        }
    }
    // An SDL thread, not a std::thread: SDL frees what it keeps for a thread (its error message
    // among it) only for its own.
    struct Start {
        std::shared_ptr<Control> control;
        SDL_AudioSpec spec;
        bool startAudio;
        std::shared_ptr<void> callbackData;
    };
    const auto run = [](void* data) {
        const std::unique_ptr<Start> start(static_cast<Start*>(data));
        Run(std::move(start->control), start->spec, start->startAudio, std::move(start->callbackData));
        return 0;
    };
    auto start = std::make_unique<Start>(Start{control, spec, !startHere, std::move(callbackData)});
    if (SDL_Thread* thread = SDL_CreateThread(run, "sound", start.get())) {
        start.release();
        SDL_DetachThread(thread);
        return;
    }
    Fail(*control, SdlFailureReport("the sound thread did not start", SDL_GetError()));
    if (startHere) SDL_AudioQuit();
}

void SoundDevice::Fail(Control& control, const std::string& why) {
    const std::lock_guard guard(control.lock);
    control.report.audioFailed = true;
    control.report.failure = why;
    control.stopped = true;
    control.changed.notify_all();
}

// SDL_AudioInit rather than SDL_InitSubSystem: SDL's count of started subsystems is not for two
// threads, and SDL_Quit leaves an audio it did not count alone, so a thread stuck in a server's
// call at the end is never pulled from under.
std::string SoundDevice::StartSdlAudio() {
    if (SDL_AudioInit(nullptr) == 0) return "";
    return SdlFailureReport("SDL's audio did not start", SDL_GetError());
}

bool SoundDevice::Stop() {
    std::unique_lock guard(control->lock);
    if (std::exchange(control->stopping, true)) return control->stopped;
    control->changed.notify_all();
    return control->changed.wait_for(guard, kLongestWaitAtTheEnd, [this] { return control->stopped; });
}

void SoundDevice::LetGo() {
    const std::lock_guard guard(control->lock);
    control->letGo = true;
    control->changed.notify_all();
}

void SoundDevice::Want(State wanted) {
    const std::lock_guard guard(control->lock);
    if (control->report.audioFailed || control->stopping) return;
    control->wanted = wanted;
    control->report.settled = control->report.state == wanted;
    control->changed.notify_all();
}

SoundDevice::Report SoundDevice::Now() const {
    const std::lock_guard guard(control->lock);
    return control->report;
}

void SoundDevice::Run(std::shared_ptr<Control> control, SDL_AudioSpec spec, bool startAudio,
                      [[maybe_unused]] std::shared_ptr<void> callbackData) {
    std::unique_lock guard(control->lock);
    control->changed.wait(guard, [&] { return control->letGo || control->stopping; });
    if (control->stopping) {
        // Stopped before it was let go: SDL's audio runs only where it started before the thread.
        guard.unlock();
        if (!startAudio) SDL_AudioQuit();
        guard.lock();
        control->stopped = true;
        control->changed.notify_all();
        return;
    }
    guard.unlock();
    if (const std::string failure = startAudio ? StartSdlAudio() : ""; !failure.empty()) {
        Fail(*control, failure);
        return;
    }
    guard.lock();
    Report& report = control->report;
    for (;;) {
        control->changed.wait(guard, [&] { return control->stopping || control->wanted != report.state; });
        const bool stopping = control->stopping;
        const State wanted = stopping ? State::Closed : control->wanted;
        const State from = report.state;
        const SDL_AudioDeviceID id = report.id;
        guard.unlock();
        SDL_AudioDeviceID opened = id;
        std::string failure;
        if (wanted == State::Closed) {
            if (id != 0) SDL_CloseAudioDevice(id);
            opened = 0;
        } else {
            if (from == State::Closed) {
                opened = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
                if (opened == 0) failure = SdlFailureReport("cannot open a sound device", SDL_GetError());
            }
            if (opened != 0) SDL_PauseAudioDevice(opened, wanted == State::Paused ? 1 : 0);
        }
        if (stopping) {
            SDL_AudioQuit();
            guard.lock();
            report = {};
            control->stopped = true;
            control->changed.notify_all();
            return;
        }
        guard.lock();
        report.id = opened;
        if (opened == 0 && wanted != State::Closed) {
            ++report.failedOpens;
            report.failure = failure;
            control->wanted = State::Closed;
            report.state = State::Closed;
        } else {
            report.state = wanted;
        }
        report.settled = report.state == control->wanted;
    }
}
