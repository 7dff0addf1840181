#include "engine/sound/playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    // Each round waits for the audio thread. Beside other busy programs every such wait is a
    // scheduler's time slice, and 5000 rounds took 40 s of a core on two busy cores, against 0.2 s
    // alone: so the rounds end after a second, once there have been 200.
    const auto started = std::chrono::steady_clock::now();
    const auto inTime = [&] { return std::chrono::steady_clock::now() - started < std::chrono::seconds(1); };
    int rounds = 0;
    for (; rounds < 5000 && (rounds < 200 || inTime()); ++rounds) {
        ASSERT_TRUE(playback.ring.Put({0, 0}));
        ASSERT_TRUE(playback.ring.Put(CueRing::kHushCue));
        sent += 2;
        while (playback.ring.Taken() != sent) std::this_thread::yield();
        for (const uint64_t after = callbacks.load(); callbacks.load() < after + 2;) std::this_thread::yield();
        if (playback.silentAfter.load() != sent) ++heardAfter;
    }
    done = true;
    audio.join();
    EXPECT_EQ(heardAfter, 0) << "rounds of " << rounds;
}

}  // namespace
