#include "engine/base/MainThread.h"

#include <mutex>
#include <vector>

namespace engine {

namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_tasks;
}  // namespace

void runOnMainThread(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_tasks.push_back(std::move(task));
}

size_t drainMainThreadTasks() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        batch.swap(g_tasks);
    }
    for (auto& task : batch) task();
    return batch.size();
}

size_t pendingMainThreadTasks() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_tasks.size();
}

}  // namespace engine
