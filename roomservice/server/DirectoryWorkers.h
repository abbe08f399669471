#pragma once
// Threads that make the round trips to a room directory shared through Redis, so that a
// listener, which also relays for every running room on it, never waits for the store: when
// thousands of players arrive at once, Redis answers in tens of milliseconds, and a listener
// waiting for it would hold back the events of all its rooms that long. A job runs here and
// hands its continuation back to the listener that asked (Listener::OffThread).
//
// Thread-safe. Jobs still queued at Stop() are dropped: their listeners stop as well.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace roomservice::server {

class DirectoryWorkers {
public:
    explicit DirectoryWorkers(int threads);
    ~DirectoryWorkers();
    DirectoryWorkers(const DirectoryWorkers&) = delete;
    DirectoryWorkers& operator=(const DirectoryWorkers&) = delete;

    void Submit(std::function<void()> job);
    // Waits for the running jobs and stops the threads.
    void Stop();

private:
    void Run();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace roomservice::server
