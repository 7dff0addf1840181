#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/cue_ring.h"
#include "engine/sound/mixer.h"
#include "engine/sound/sound_effect.h"

// The game's one sound device and what plays on it. Opened before the render thread starts and
// used by it from then on; SDL's audio thread runs the mixer, and takes the cues from a ring
// without a lock, so that it never waits for either loop.
class SoundOutput {
public:
    SoundOutput() = default;
    ~SoundOutput() { Close(); }
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Starts SDL's audio, apart from its other subsystems, synthesises `effects` and opens the
    // default device for them, named `name` in the desktop's mixer. Where sound cannot start, the
    // game plays on silently, and standard error hears why, once.
    void Open(const std::vector<SoundEffect>& effects, const std::string& name);
    // Hands `cues` to the mixer and wakes the device; nothing while muted or without a device.
    void Play(const std::vector<SoundCue>& cues);
    // Pauses the device once everything handed on has been heard; and closes it once the screen
    // has also been `screenStill` for a while, since SDL 2 keeps a paused device's thread
    // writing silence to the sound server. The next cue opens it again. Each pass.
    void Settle(bool screenStill);
    // The device `id` went away, with its sound server: it is closed, and the game plays on
    // silently.
    void DeviceRemoved(uint32_t id);
    // Muting stops what sounds at once and drops what comes.
    void SetMuted(bool mute);
    bool Muted() const { return muted; }
    // Closes the device and stops SDL's audio. Before SDL_Quit.
    void Close();

private:
    // Opens the default device for the mixer, paused. Gives false, having said why, where none
    // opens.
    bool OpenDevice();
    // SDL's audio callback: starts what the ring holds and writes the mix. Audio thread.
    static void Fill(void* output, uint8_t* stream, int bytes);
    void Fill(int16_t* samples, size_t count);

    // Not a count of cues: the mixer is sounding.
    static constexpr uint64_t kSounding = UINT64_MAX;

    SoundBank bank;
    std::unique_ptr<Mixer> mixer;  // audio thread, once the device is open
    CueRing ring;
    std::atomic<bool> hush = false;
    // How many cues the audio thread had taken when the mixer last fell silent.
    std::atomic<uint64_t> silentAfter = 0;
    uint64_t sent = 0;
    uint32_t device = 0;  // none
    bool paused = true;
    bool muted = false;
    bool closedAtRest = false;  // and opens again for the next cue
    int64_t stillPasses = 0;    // in a row with the screen still and nothing to hear
};
