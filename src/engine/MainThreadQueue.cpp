#include "engine/MainThreadQueue.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {

std::mutex queueMutex;
// Never destroyed: a worker may still post while the process exits, after static objects are gone.
std::vector<std::function<void()>>& Queue() {
    static auto* queue = new std::vector<std::function<void()>>();
    return *queue;
}

}  // namespace

void PostToMainThread(std::function<void()> task) {
    std::lock_guard lock(queueMutex);
    Queue().push_back(std::move(task));
}

void DrainMainThreadQueue() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(queueMutex);
        tasks.swap(Queue());
    }
    for (auto& task : tasks) {
        task();
    }
}

}  // namespace engine
