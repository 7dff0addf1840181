/*
 * Passes jobs from callers to one thread through a queue under a mutex. The destructor sets the
 * stop flag under that mutex, wakes the thread and joins it.
 */
#include "engine/platform/worker.h"

Worker::~Worker() {
    {
        const std::lock_guard guard(lock);
        stopping = true;
    }
    woken.notify_one();
    if (thread.joinable()) thread.join();
}

void Worker::Begin() {
    const std::lock_guard guard(lock);
    StartWithTheLockHeld();
}

void Worker::StartWithTheLockHeld() {
    if (!thread.joinable()) thread = std::thread([this] { Run(); });
}

void Worker::Do(std::vector<Job> jobs) {
    if (jobs.empty()) return;
    {
        const std::lock_guard guard(lock);
        for (Job& job : jobs) queued.push_back(std::move(job));
        StartWithTheLockHeld();
    }
    woken.notify_one();
}

void Worker::Run() {
    std::unique_lock guard(lock);
    for (;;) {
        woken.wait(guard, [this] { return stopping || !queued.empty(); });
        // The wait ends with an empty queue only when stopping, so jobs still queued then are done
        // first.
        if (queued.empty()) return;
        Job job = std::move(queued.front());
        queued.pop_front();
        // Unlocked while the job runs, so that other threads, and the job itself, can queue more.
        guard.unlock();
        job();
        guard.lock();
    }
}
