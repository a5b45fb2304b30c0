// Carries the event packets of a camera's message channel to the device's remote-device event.
#pragma once

#include "producer/threads/client_source.h"
#include "producer/threads/worker_thread.h"

namespace kelcam2 {

class CEventDevEvent;

class CMessageThread final : public CProducerWorkerThread {
public:
    // The owner opens and closes the channel. Both arguments outlive the running thread.
    CMessageThread(const ClientSource& owner, CEventDevEvent& event) : owner_(owner), event_(event) {}
    ~CMessageThread() override { stop(); }

private:
    void run() override;

    const ClientSource& owner_;
    CEventDevEvent& event_;
};

} // namespace kelcam2
