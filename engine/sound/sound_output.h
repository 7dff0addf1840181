#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/playback.h"
#include "engine/sound/sound_device.h"
#include "engine/sound/sound_effect.h"

// The game's sound: the effects, the cues the render thread hands on, and when the device opens,
// rests and closes. Used by the render thread once opened. The device itself opens and closes on a
// thread of its own (SoundDevice), so that no frame ever waits for a sound server; SDL's audio
// thread runs the mixer, and takes the cues from a ring without a lock, so that it never waits
// for either loop.
class SoundOutput {
public:
    SoundOutput() = default;
    ~SoundOutput() { Close(); }
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Synthesises `effects` and starts opening the default device for them, named `name` in the
    // desktop's mixer; returns at once. Where sound cannot start, the game plays on silently, and
    // standard error hears why, once.
    void Open(const std::vector<SoundEffect>& effects, const std::string& name);
    // Lets the device's thread start SDL's audio and open the device; see SoundDevice::LetGo.
    void LetGo() {
        if (device) device->LetGo();
    }
    // Hands `cues` to the mixer and wakes the device; nothing while muted or without sound. A cue
    // that comes while the device opens waits for it, kCueStaysDueMillis at most, and is dropped
    // after that rather than heard late.
    void Play(const std::vector<SoundCue>& cues);
    // Each pass: hands on what waited for the device, pauses the device once everything handed on
    // has been heard, and closes it once the screen has also been `screenStill` for a while, since
    // SDL 2 keeps a paused device's thread writing silence to the sound server. The next cue opens
    // it again.
    void Settle(bool screenStill);
    // The device `id` went away, with its sound server: it is closed, and opened again for the
    // next cue.
    void DeviceRemoved(uint32_t id);
    // Muting fades out what sounds and drops what comes.
    void SetMuted(bool mute);
    bool Muted() const { return muted; }
    // Fades out what sounds, closes the device and stops SDL's audio; a second at most. Before
    // SDL_Quit, which must not come where this gives false: the device's thread was left in a
    // call to a sound server that never returned, and may still read what SDL_Quit frees.
    bool Close();

    static constexpr int64_t kCueStaysDueMillis = 100;
    // A device that does not open again is tried this many times, a second apart and then twice
    // as long each time, before the game gives up on sound.
    static constexpr int kMostReopens = 6;

private:
    struct Waiting {
        SoundCue cue;
        int64_t askedAt;
    };

    // Reads what the device's thread has done since the last pass, and says so where sound ends.
    void Follow(int64_t now);
    // Hands on what waits, once the device is open; asks for it to open where it is closed.
    void Deliver(int64_t now);
    // Says why once, and plays nothing more.
    void GiveUp(const std::string& why);
    bool Off() const { return !device || gaveUp; }

    // Shared with the device's thread, which may outlive this object when a sound server never
    // answers.
    std::shared_ptr<Playback> playback;
    std::unique_ptr<SoundDevice> device;  // none: no sound was asked for
    bool gaveUp = false;                  // no sound for the rest of the game
    SoundDevice::Report report;           // as last read
    std::vector<Waiting> waiting;         // for the device to open
    bool hushWaiting = false;             // a mute for the ring, which was full
    uint64_t sent = 0;
    bool muted = false;
    bool everOpened = false;
    int failedReopens = 0;
    int64_t nextOpenAt = 0;
    int64_t stillPasses = 0;  // in a row with the screen still and nothing to hear
};
