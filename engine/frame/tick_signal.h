#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// What the tick loop tells the render loop: how many ticks are done and when the next one is
// due. The render loop waits for events until the next tick is due and then for the tick itself,
// which takes well under a millisecond, so that it draws each tick's result as soon as it is done.
class TickSignal {
public:
    // Tick thread: another tick is done, and the next one is due at `nextDueMs`, on the monotonic
    // clock.
    void Ticked(int64_t nextDueMs);
    // Tick thread: no more ticks come.
    void Stopped();

    // The ticks done so far.
    int64_t Done() const;
    // When the next tick is due, on the monotonic clock: 0 before the first tick.
    int64_t NextDue() const;
    // Waits until more than `seen` ticks are done, no more come, or the monotonic clock reaches
    // `untilMs`.
    void WaitForTickAfter(int64_t seen, int64_t untilMs);

private:
    mutable std::mutex lock;
    std::condition_variable changed;
    int64_t done = 0;
    int64_t nextDue = 0;
    bool stopped = false;
};
