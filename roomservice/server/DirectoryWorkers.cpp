/*
 * Runs queued jobs on a fixed set of threads: Submit appends under the mutex and wakes one thread,
 * and Run takes jobs from the front, so they start in order but may finish in another.
 */
#include "roomservice/server/DirectoryWorkers.h"

namespace roomservice::server {

DirectoryWorkers::DirectoryWorkers(int threads) {
    for (int index = 0; index < threads; ++index) this->threads.emplace_back([this] { Run(); });
}

DirectoryWorkers::~DirectoryWorkers() { Stop(); }

void DirectoryWorkers::Submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        if (stopping) return;
        jobs.push_back(std::move(job));
    }
    wake.notify_one();
}

void DirectoryWorkers::Stop() {
    {
        std::lock_guard lock(mutex);
        // Lets the destructor follow an explicit Stop, when the threads are already joined.
        if (stopping && threads.empty()) return;
        stopping = true;
        jobs.clear();
    }
    wake.notify_all();
    for (std::thread& thread : threads)
        if (thread.joinable()) thread.join();
    threads.clear();
}

void DirectoryWorkers::Run() {
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (stopping) return;
        std::function<void()> job = std::move(jobs.front());
        jobs.pop_front();
        // The job runs without the mutex, so other threads can take work meanwhile and a job may
        // itself call Submit.
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace roomservice::server
