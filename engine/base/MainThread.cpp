/*
 * Keeps a mutex-guarded queue of tasks that any thread may fill and the main thread empties in
 * batches.
 */
#include "engine/base/MainThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace engine {

namespace {
std::mutex g_mutex;
std::vector<std::function<void()>> g_tasks;
std::condition_variable g_posted;
}  // namespace

void runOnMainThread(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_tasks.push_back(std::move(task));
    g_posted.notify_all();
}

size_t drainMainThreadTasks() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Taking the whole queue lets the tasks run without the lock, so they can post new ones
        // without deadlock.
        batch.swap(g_tasks);
    }
    for (auto& task : batch) task();
    return batch.size();
}

size_t pendingMainThreadTasks() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_tasks.size();
}

bool waitForMainThreadTasks(int timeoutMs) {
    std::unique_lock<std::mutex> lock(g_mutex);
    // The predicate catches tasks posted before the wait and ignores spurious wake-ups; the queue
    // is left untouched.
    return g_posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !g_tasks.empty(); });
}

}  // namespace engine
