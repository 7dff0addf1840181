/*
 * Shares the tick count, due time and stop flag under one mutex; each change notifies, and the
 * waiter rechecks the state, so a tick done before the wait began is not missed.
 */
#include "engine/frame/tick_signal.h"

#include <chrono>

#include "engine/platform/clock.h"

void TickSignal::Ticked(int64_t nextDueMs) {
    {
        const std::lock_guard held(lock);
        ++done;
        nextDue = nextDueMs;
    }
    changed.notify_all();
}

void TickSignal::Stopped() {
    {
        const std::lock_guard held(lock);
        stopped = true;
    }
    changed.notify_all();
}

int64_t TickSignal::Done() const {
    const std::lock_guard held(lock);
    return done;
}

int64_t TickSignal::NextDue() const {
    const std::lock_guard held(lock);
    return nextDue;
}

void TickSignal::WaitForTickAfter(int64_t seen, int64_t untilMs) {
    std::unique_lock held(lock);
    const int64_t left = untilMs - MonotonicMillis();
    // A deadline already past, say 1000 at time 1016, gives a wait of 0 ms that still checks the
    // condition.
    changed.wait_for(held, std::chrono::milliseconds(left > 0 ? left : 0), [&] { return done > seen || stopped; });
}
