// The base of the producer's own threads: one thread, and a wait that a stop request ends at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/thread.h"

namespace kelcam2 {

class CProducerWorkerThread {
public:
    CProducerWorkerThread(const CProducerWorkerThread&) = delete;
    CProducerWorkerThread& operator=(const CProducerWorkerThread&) = delete;

    // Any thread but the worker itself may call these two.
    // False when the thread is already running or cannot be made.
    bool start();
    // Returns when the thread has ended. It can then be started again.
    void stop();

protected:
    enum class WaitResult { TimedOut, Woken, Stopped };

    CProducerWorkerThread() = default;
    // The most derived destructor has called stop(): by now the members that run() uses are gone.
    virtual ~CProducerWorkerThread();

    // Returns when a stop is requested. After an exception it is called again, a moment later.
    virtual void run() = 0;

    WaitResult wait(std::chrono::milliseconds timeout);
    bool stopRequested() const;
    // Ends the current wait early, or else the next one.
    void wake();

private:
    void threadProc();

    std::mutex threadMutex_; // guards thread_; the worker never takes it
    platform::Thread thread_;

    mutable std::mutex flagsMutex_; // guards the two flags
    std::condition_variable flagsChanged_;
    bool stopRequested_ = false;
    bool woken_ = false;
};

} // namespace kelcam2
