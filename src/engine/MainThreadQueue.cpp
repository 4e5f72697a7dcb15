#include "engine/MainThreadQueue.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {

std::mutex queueMutex;
std::vector<std::function<void()>>& Queue() {
    static std::vector<std::function<void()>> queue;
    return queue;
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
