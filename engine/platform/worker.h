#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// One thread that does jobs in the order they came, started by Begin or with the first of them.
// Destroying it waits for every job handed on before.
class Worker {
public:
    using Job = std::function<void()>;

    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker();

    // Starts the thread before any job comes, so that what a thread costs is paid up front and
    // not in the middle of a game. Does nothing once it runs.
    void Begin();
    // Queues the jobs and returns at once.
    void Do(std::vector<Job> jobs);

private:
    void StartWithTheLockHeld();
    void Run();

    std::mutex lock;
    std::condition_variable woken;
    std::deque<Job> queued;  // guarded by lock
    bool stopping = false;   // guarded by lock
    std::thread thread;      // started by the first Do
};
