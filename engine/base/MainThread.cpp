#include "engine/base/MainThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace engine {

namespace {
// Never destroyed: a worker that outlives the statics at exit may still post
// (the host stops its workers at shutdown; this keeps a late one harmless).
struct Queue {
    std::mutex mutex;
    std::vector<std::function<void()>> tasks;
    std::condition_variable posted;
};
Queue& queue() {
    static Queue* q = new Queue;
    return *q;
}
}  // namespace

void runOnMainThread(std::function<void()> task) {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.tasks.push_back(std::move(task));
    q.posted.notify_all();
}

size_t drainMainThreadTasks() {
    std::vector<std::function<void()>> batch;
    {
        Queue& q = queue();
        std::lock_guard<std::mutex> lock(q.mutex);
        batch.swap(q.tasks);
    }
    for (auto& task : batch) task();
    return batch.size();
}

size_t pendingMainThreadTasks() {
    Queue& q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.tasks.size();
}

bool waitForMainThreadTasks(int timeoutMs) {
    Queue& q = queue();
    std::unique_lock<std::mutex> lock(q.mutex);
    return q.posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&q] { return !q.tasks.empty(); });
}

}  // namespace engine
