#pragma once
// Hand-over from waiting threads to the main thread. Workers (HTTP, push,
// downloads, loaders) post a task; the director runs every posted task at
// the start of the next scheduler tick, in the order posted. Workers never
// call Lua or touch the scene graph themselves.
#include <cstddef>
#include <functional>

namespace engine {

void runOnMainThread(std::function<void()> task);
// Runs the tasks posted so far (tasks they post wait for the next drain).
// Returns how many ran. Called by the frame loop; tests may call it directly.
size_t drainMainThreadTasks();
size_t pendingMainThreadTasks();
// Waits until a task is pending or `timeoutMs` has passed; true when one is
// (tests and tools that wait for a worker without a frame loop).
bool waitForMainThreadTasks(int timeoutMs);

}  // namespace engine
