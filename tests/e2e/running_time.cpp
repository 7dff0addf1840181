#include "tests/e2e/running_time.h"

#include <mutex>
#include <thread>

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBeat{50};
// A beat this much later than due is a stop; anything less is a busy machine's scheduling.
constexpr milliseconds kLateness{250};

// A thread that notes the time every beat: a gap between two notes, less the beat and the lateness
// allowed, is time in which nothing of this process ran.
class StopCounter {
public:
    StopCounter() : lastBeat(Clock::now()) {
        std::thread([this] {
            while (true) {
                std::this_thread::sleep_for(kBeat);
                Beat();
            }
        }).detach();
    }

    Clock::time_point RunningTime() {
        const std::lock_guard lock(guard);
        const Clock::time_point now = Clock::now();
        // A stop that has just ended counts before the beat after it notes it.
        return now - stopped - StopIn(now - lastBeat);
    }

private:
    static Clock::duration StopIn(Clock::duration gap) {
        return gap > kBeat + kLateness ? gap - kBeat - kLateness : Clock::duration::zero();
    }

    void Beat() {
        const std::lock_guard lock(guard);
        const Clock::time_point now = Clock::now();
        stopped += StopIn(now - lastBeat);
        lastBeat = now;
    }

    std::mutex guard;
    Clock::time_point lastBeat;
    Clock::duration stopped{};
};

}  // namespace

Clock::time_point RunningTime() {
    // Never destroyed: its thread beats until the process ends.
    static StopCounter* const counter = new StopCounter;
    return counter->RunningTime();
}
