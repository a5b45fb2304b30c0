// The base of the trace framework's threads. A body may end by itself, and is then started anew.
#pragma once

#include "platform/worker.h"

namespace KHFramework::Debug {

class CWorkerThread : public kelcam2::platform::Worker {
public:
    // Does nothing while the body runs. False when there is no thread to be had.
    bool start() {
        return isRunning() || launch([this] { run(); });
    }

protected:
    ~CWorkerThread() = default;

    virtual void run() = 0;
};

} // namespace KHFramework::Debug
