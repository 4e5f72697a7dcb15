/*
 * Runs posted jobs on a fixed set of threads that share one bounded queue. TryPost adds a job
 * under the mutex and wakes a thread, and Work takes the oldest job and runs it with the mutex
 * released. Jobs posted before Start wait in the queue.
 */
#include "http/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace realmtap_server {

WorkerPool::WorkerPool(int threads, std::size_t capacity)
    : threadCount_(std::max(1, threads)), capacity_(std::max<std::size_t>(1, capacity)) {}

WorkerPool::~WorkerPool() {
    Stop();
}

bool WorkerPool::TryPost(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= capacity_) {
            return false;
        }
        queue_.push_back(std::move(job));
    }
    // A busy pool has no thread waiting, and then this costs no system call.
    ready_.notify_one();
    return true;
}

void WorkerPool::Start() {
    std::lock_guard lock(mutex_);
    stopping_ = false;
    // Counts from the threads that exist, so a second Start adds none, while a Start after Stop
    // creates the full number again.
    for (int i = static_cast<int>(threads_.size()); i < threadCount_; ++i) {
        threads_.emplace_back([this] { Work(); });
    }
}

void WorkerPool::Stop() {
    std::deque<std::function<void()>> dropped;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
        // Taken out so that the joins run without the mutex: a waking thread needs it to see
        // stopping_, and joining under it would deadlock.
        threads.swap(threads_);
    }
    ready_.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Dropped outside the lock: a job's captures may take time to destroy.
    dropped.clear();
}

void WorkerPool::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // A job must not let an exception out, as that would end the process.
        job();
    }
}

}  // namespace realmtap_server
