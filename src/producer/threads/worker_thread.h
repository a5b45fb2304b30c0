// The base of the producer's own threads, which run until they are stopped.
#pragma once

#include "platform/worker.h"

namespace kelcam2 {

class CProducerWorkerThread : public platform::Worker {
public:
    // False when the thread is already running or cannot be made.
    bool start();

protected:
    virtual ~CProducerWorkerThread() = default;

    // Returns when a stop is requested. After an exception it is called again, a moment later.
    virtual void run() = 0;

private:
    void threadProc();
};

} // namespace kelcam2
