/*
 * Empties the ring into the mixer before each buffer is mixed, so a new cue can sound within that
 * same buffer.
 */
#include "engine/sound/playback.h"

void Playback::Fill(void* data, uint8_t* stream, int bytes) {
    Playback& playback = *static_cast<Playback*>(data);
    while (const std::optional<SoundCue> cue = playback.ring.Take()) {
        if (*cue == CueRing::kHushCue) {
            playback.mixer.Hush();
        } else {
            playback.mixer.Start(*cue);
        }
    }
    playback.mixer.Mix(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t));
    playback.silentAfter = playback.mixer.Silent() ? playback.ring.Taken() : kSounding;
}

void Playback::Reset() {
    while (ring.Take()) {
    }
    mixer.Stop();
    // The ring's count runs on across devices, so silentAfter takes it rather than 0 to match
    // SoundOutput's sent.
    silentAfter = ring.Taken();
}
