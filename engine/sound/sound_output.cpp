#include "engine/sound/sound_output.h"

#include <SDL.h>

#include <algorithm>

#include "engine/platform/clock.h"
#include "engine/platform/fatal.h"
#include "engine/sound/quiet_alsa.h"

namespace {

// About 5 ms of samples a callback: an effect starts within a frame or two of its cue.
constexpr uint16_t kCallbackSamples = 256;

// Two seconds of passes: a game paused or over has come to rest, one in play has not.
constexpr int64_t kStillPassesBeforeClosing = 125;

constexpr int64_t kFirstReopenAfterMillis = 1000;

// Long enough for a fade to be heard out at the end.
constexpr int64_t kLongestFadeAtTheEndMillis = 30;

void SayNoSound(const std::string& why) { ReportToStandardError("no sound: " + why); }

}  // namespace

void SoundOutput::Open(const std::vector<SoundEffect>& effects, const std::string& name) {
    // Read by the sound servers' drivers when the device opens; the user's environment keeps the
    // last word. SDL 2 names the stream by the first, SDL 3 under sdl2-compat by the second.
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, name.c_str());
    SDL_SetHint(SDL_HINT_APP_NAME, name.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game");
    for (const SoundEffect& effect : effects) {
        // The game's own mistake, not the player's machine: it is told at its first start.
        if (const std::string why = WhyUnplayable(effect); !why.empty()) {
            ExitWithMessage("the sound effect \"" + effect.name + "\" cannot be made: " + why);
        }
    }
    QuietenAlsa();
    // Nothing here takes note of a sound device that comes. SDL hands each to the event queue from
    // the thread that found it, the sound thread among them, and SDL 2 would wake the render
    // thread's wait for it with a message to the window, for nothing.
    SDL_EventState(SDL_AUDIODEVICEADDED, SDL_IGNORE);
    playback = std::make_shared<Playback>(MakeSoundBank(effects));
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(kSampleRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kCallbackSamples;
    // Whatever the device takes, SDL converts to; the callback always writes these samples.
    wanted.callback = &Playback::Fill;
    wanted.userdata = playback.get();
    device = std::make_unique<SoundDevice>(wanted, playback);
    // Opened now, so that the first cue finds it open.
    device->Want(SoundDevice::State::Paused);
}

void SoundOutput::Play(const std::vector<SoundCue>& cues) {
    if (muted || Off() || cues.empty()) return;
    const int64_t now = MonotonicMillis();
    for (const SoundCue& cue : cues) waiting.push_back({cue, now});
    Deliver(now);
}

void SoundOutput::Settle(bool screenStill) {
    if (Off()) return;
    Deliver(MonotonicMillis());
    if (Off() || !report.settled) return;
    if (report.state == SoundDevice::State::Playing && waiting.empty() && playback->silentAfter.load() == sent) {
        device->Want(SoundDevice::State::Paused);
    }
    stillPasses = screenStill && report.state == SoundDevice::State::Paused ? stillPasses + 1 : 0;
    if (stillPasses < kStillPassesBeforeClosing) return;
    device->Want(SoundDevice::State::Closed);
    stillPasses = 0;
}

void SoundOutput::Follow(int64_t now) {
    const uint64_t failedBefore = report.failedOpens;
    report = device->Now();
    if (report.audioFailed) return GiveUp(report.failure);
    if (report.state != SoundDevice::State::Closed) {
        everOpened = true;
        failedReopens = 0;
    }
    if (report.failedOpens == failedBefore) return;
    // The open at the start says why at once; one that opened before may be back soon.
    if (!everOpened) return GiveUp(report.failure);
    if (++failedReopens == kMostReopens) {
        return GiveUp("the sound device did not open again in " + std::to_string(kMostReopens) +
                      " tries: " + report.failure);
    }
    nextOpenAt = now + (kFirstReopenAfterMillis << (failedReopens - 1));
}

void SoundOutput::Deliver(int64_t now) {
    Follow(now);
    if (Off()) return;
    std::erase_if(waiting, [now](const Waiting& cue) { return now - cue.askedAt > kCueStaysDueMillis; });
    if (report.state == SoundDevice::State::Closed) {
        // Closed with nothing to hand on, or on its way: the ring and the mixer are the game's
        // again, and nothing they held is heard late.
        if (report.settled) playback->Reset();
        if (report.settled && !waiting.empty() && now >= nextOpenAt) device->Want(SoundDevice::State::Paused);
        if (waiting.empty()) hushWaiting = false;
        return;
    }
    // The ring is handed on only to a device that is where it was asked to be, so that nothing
    // put in it before a close is heard after the next open.
    if (!report.settled) return;
    if (hushWaiting && playback->ring.Put(CueRing::kHushCue)) {
        hushWaiting = false;
        ++sent;
    }
    if (waiting.empty() || hushWaiting) return;
    for (const Waiting& cue : waiting) {
        if (playback->ring.Put(cue.cue)) ++sent;
    }
    waiting.clear();
    device->Want(SoundDevice::State::Playing);
}

void SoundOutput::DeviceRemoved(uint32_t id) {
    if (Off() || report.id == 0 || id != report.id) return;
    device->Want(SoundDevice::State::Closed);
}

void SoundOutput::SetMuted(bool mute) {
    muted = mute;
    if (!mute || Off()) return;
    waiting.clear();
    hushWaiting = true;
    Deliver(MonotonicMillis());
}

bool SoundOutput::Close() {
    if (!device) return true;
    if (report.state == SoundDevice::State::Playing && playback->ring.Put(CueRing::kHushCue)) {
        ++sent;
        for (const int64_t end = MonotonicMillis() + kLongestFadeAtTheEndMillis;
             playback->silentAfter.load() != sent && MonotonicMillis() < end;) {
            SleepMillis(2);
        }
    }
    const bool ended = device->Stop();
    device.reset();
    return ended;
}

void SoundOutput::GiveUp(const std::string& why) {
    SayNoSound(why);
    waiting.clear();
    gaveUp = true;
}
