#pragma once

#include <functional>
#include <utility>
#include <vector>

// What the world asks to have done away from the world lock and from both loops: writing a file,
// say. The world's code adds to it under the frame's world lock, as it changes anything else; the
// frame takes it all at the end of each tick and each input handled, under the same lock, and
// hands it to a thread of its own, which does it in the order asked.
class WorkRequests {
public:
    using Job = std::function<void()>;

    void Ask(Job job) { pending.push_back(std::move(job)); }
    std::vector<Job> TakeAll() { return std::exchange(pending, {}); }

private:
    std::vector<Job> pending;
};
