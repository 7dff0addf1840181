#pragma once

#include <chrono>

using Clock = std::chrono::steady_clock;

// The steady clock less every stretch in which this process did not run at all, as when the
// machine itself was stopped for a while (a virtual machine whose host is busy) or the tests
// were frozen. The programs a test waits for were stopped just as long, so a wait measured by
// this time goes on for its whole length once they run again, instead of ending at once with
// the last thing they showed before the stop.
Clock::time_point RunningTime();
