// The base of the trace framework's threads: a body that can be woken, stopped and started again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/thread.h"

namespace KHFramework::Debug {

// One thread at a time calls start() and stop(). The most derived destructor calls stop(), because the
// body uses members that are gone by the time this class's destructor runs.
class CWorkerThread {
public:
    // Does nothing while the body runs. False when there is no thread to be had.
    bool start();

    // Asks the body to return, and waits until it has.
    void stop();

    // True from start() until the body has returned.
    bool isRunning() const { return running_; }

protected:
    CWorkerThread() = default;
    ~CWorkerThread() = default;

    virtual void run() = 0;

    bool stopRequested() const { return stopRequested_; }

    // Ends the body's current or next waitForWake(). Any thread may call it.
    void wake();

    // False when the wait was ended by a stop request.
    bool waitForWake();

    // Sleeps, but not beyond a stop request.
    void pause(std::chrono::milliseconds duration);

private:
    std::atomic<bool> running_{false};

    std::mutex mutex_; // guards woken_ and the setting of stopRequested_
    std::condition_variable changed_;
    bool woken_ = false;
    std::atomic<bool> stopRequested_{false};

    kelcam2::platform::Thread thread_;
};

} // namespace KHFramework::Debug
