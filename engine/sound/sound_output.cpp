#include "engine/sound/sound_output.h"

#include <SDL.h>

#include "engine/platform/fatal.h"
#include "engine/sound/quiet_alsa.h"

namespace {

// About 5 ms of samples a callback: an effect starts within a frame or two of its cue.
constexpr uint16_t kCallbackSamples = 256;

// Two seconds of passes: a game paused or over has come to rest, one in play has not.
constexpr int64_t kStillPassesBeforeClosing = 125;

void SayNoSound(const std::string& why) { ReportToStandardError("no sound: " + why); }

}  // namespace

void SoundOutput::Open(const std::vector<SoundEffect>& effects, const std::string& name) {
    // Read by the sound servers' drivers when the device opens; the user's environment keeps the
    // last word. SDL 2 names the stream by the first, SDL 3 under sdl2-compat by the second.
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, name.c_str());
    SDL_SetHint(SDL_HINT_APP_NAME, name.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game");
    QuietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SayNoSound(SdlFailureReport("SDL's audio did not start", SDL_GetError()));
        return;
    }
    bank = MakeSoundBank(effects);
    mixer = std::make_unique<Mixer>(bank);
    if (!OpenDevice()) {
        mixer.reset();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool SoundOutput::OpenDevice() {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(kSampleRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kCallbackSamples;
    wanted.callback = &SoundOutput::Fill;
    wanted.userdata = this;
    // Whatever the device takes, SDL converts to; the callback always writes these samples.
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    paused = true;
    if (device == 0) SayNoSound(SdlFailureReport("cannot open a sound device", SDL_GetError()));
    return device != 0;
}

void SoundOutput::Play(const std::vector<SoundCue>& cues) {
    if (muted || cues.empty()) return;
    if (device == 0 && closedAtRest) {
        closedAtRest = false;
        OpenDevice();
    }
    if (device == 0) return;
    for (const SoundCue& cue : cues) {
        if (ring.Put(cue)) ++sent;
    }
    if (paused) {
        SDL_PauseAudioDevice(device, 0);
        paused = false;
    }
}

void SoundOutput::Settle(bool screenStill) {
    if (device == 0) return;
    if (!paused && silentAfter.load() == sent) {
        SDL_PauseAudioDevice(device, 1);
        paused = true;
    }
    stillPasses = screenStill && paused ? stillPasses + 1 : 0;
    if (stillPasses < kStillPassesBeforeClosing) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    closedAtRest = true;
    stillPasses = 0;
}

void SoundOutput::DeviceRemoved(uint32_t id) {
    if (device == 0 || id != device) return;
    SayNoSound("the sound device went away");
    SDL_CloseAudioDevice(device);
    device = 0;
    closedAtRest = false;
}

void SoundOutput::SetMuted(bool mute) {
    muted = mute;
    // Unmuted before the audio thread heard of the mute: nothing is left to hush, and the next
    // effect must not be.
    hush = mute;
}

void SoundOutput::Close() {
    if (device != 0) SDL_CloseAudioDevice(device);
    if (mixer) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device = 0;
    mixer.reset();
}

void SoundOutput::Fill(void* output, uint8_t* stream, int bytes) {
    static_cast<SoundOutput*>(output)->Fill(reinterpret_cast<int16_t*>(stream),
                                            static_cast<size_t>(bytes) / sizeof(int16_t));
}

void SoundOutput::Fill(int16_t* samples, size_t count) {
    while (const std::optional<SoundCue> cue = ring.Take()) mixer->Start(*cue);
    // After the cues: those handed on before a mute are hushed with the rest.
    if (hush.exchange(false)) mixer->Hush();
    mixer->Mix(samples, count);
    silentAfter = mixer->Silent() ? ring.Taken() : kSounding;
}
