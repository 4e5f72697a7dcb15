#include "engine/MainThreadQueue.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace engine {
namespace {

std::mutex queueMutex;
// Set with the first task posted since the last drain: the drain of every tick looks at it
// instead of taking the lock for a queue that is nearly always empty. A task posted while a drain
// looks is run by the next one.
std::atomic<bool> queued{false};
// Never destroyed: a worker may still post while the process exits, after static objects are gone.
std::vector<std::function<void()>>& Queue() {
    static auto* queue = new std::vector<std::function<void()>>();
    return *queue;
}

}  // namespace

void PostToMainThread(std::function<void()> task) {
    std::lock_guard lock(queueMutex);
    Queue().push_back(std::move(task));
    queued.store(true, std::memory_order_release);
}

void DrainMainThreadQueue() {
    if (!queued.load(std::memory_order_acquire)) {
        return;
    }
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(queueMutex);
        tasks.swap(Queue());
        queued.store(false, std::memory_order_relaxed);
    }
    for (auto& task : tasks) {
        task();
    }
}

}  // namespace engine
