#include "engine/sound/playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The render thread hands on a cue and then a mute, round after round, while the audio thread
// runs the callback back to back: once both are taken, the callback after must end in silence,
// the fade of the cue's effect done within it. Meant for ThreadSanitizer too.
TEST(PlaybackTest, NoCueHandedOnBeforeAMuteIsHeardAfterIt) {
    Playback playback({{{std::vector<int16_t>(48000, 1000)}}});
    std::atomic<bool> done = false;
    std::atomic<uint64_t> callbacks = 0;
    std::thread audio([&] {
        std::vector<int16_t> samples(256);
        while (!done) {
            Playback::Fill(&playback, reinterpret_cast<uint8_t*>(samples.data()), int(samples.size() * sizeof(int16_t)));
            ++callbacks;
        }
    });
    static_assert(kFadeSamples <= 256, "a fade that ends within one callback");
    uint64_t sent = 0;
    int heardAfter = 0;
    for (int round = 0; round < 5000; ++round) {
        ASSERT_TRUE(playback.ring.Put({0, 0}));
        ASSERT_TRUE(playback.ring.Put(CueRing::kHushCue));
        sent += 2;
        while (playback.ring.Taken() != sent) std::this_thread::yield();
        for (const uint64_t after = callbacks.load(); callbacks.load() < after + 2;) std::this_thread::yield();
        if (playback.silentAfter.load() != sent) ++heardAfter;
    }
    done = true;
    audio.join();
    EXPECT_EQ(heardAfter, 0) << "rounds of 5000";
}

}  // namespace
