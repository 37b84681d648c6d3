#pragma once
// The push channel: one long-lived request at a time on a thread of its own,
// whose stream of JSON objects is handed to the main thread batch by batch
// while the transfer still runs (whole objects only, PushStream.h), and once
// more with the rest, the status and an error text when it ends. Every byte
// is handed over once; the setting "push_max_partial_kb" (default 1024)
// bounds the bytes held without a complete object (past it the transfer
// ends with an error).
//
// Threads: the main thread calls every public operation and runs every
// hand-over; the push thread performs transfers. The push thread never
// touches the scheduler or reference counts: it asks for main-thread work by
// posting a task that resumes the dispatcher.
#include <memory>
#include <string>

#include "engine/base/Ref.h"
#include "engine/network/HttpRequest.h"

namespace engine {
class Scheduler;
}

struct PushChannelState;

class CCPushClient : public engine::Ref {
public:
    static CCPushClient* getInstance();
    static void destroyInstance();

    // Queues a request for the push thread (started on first use).
    void send(engine::HttpRequest* request);
    // Ends the running transfer within about a second; nothing when idle.
    void Close();

    // Scheduled every frame while resumed.
    void dispatchResponseCallbacks(float dt);
    void procPushResponseData(engine::HttpResponse* response);

    bool isDispatcherPaused() const;
    void resumeDispatcher();
    int pendingCount() const { return pending_; }
    // Push threads still running in the process (each ends soon after its
    // client is destroyed).
    static int runningThreadCount();
    static constexpr long kConnectTimeout = 30;  // seconds
    static constexpr long kTotalTimeout = 0;     // none

private:
    CCPushClient();
    ~CCPushClient() override;
    void lazyInitThreadSemphore();

    std::shared_ptr<PushChannelState> state_;
    engine::Scheduler* scheduler_;  // the director's, retained
    int pending_ = 0;
    bool threadStarted_ = false;
};
