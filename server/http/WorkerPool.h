#pragma once

// The threads that run request handlers, apart from the threads that read and write
// connections. A handler may block (a storage call waits for a lock, a commit's sync to disk, a
// database across the network); on its own thread it holds back no connection but its own.
//
// The queue in front of the threads is bounded: when `capacity` jobs already wait, a new one is
// refused at once (the caller answers 503) rather than queued behind a backlog it would wait
// out, so a server that cannot keep up says so fast and its memory stays bounded.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace realmtap_server {

class WorkerPool {
public:
    WorkerPool(int threads, std::size_t capacity);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues `job` for the next free thread; false (and `job` dropped unrun) when the queue is
    // full or the pool has stopped. From any thread.
    bool TryPost(std::function<void()> job);

    void Start();
    // Lets the jobs that run finish, drops those still queued and joins the threads.
    void Stop();

private:
    void Work();

    const int threadCount_;
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace realmtap_server
