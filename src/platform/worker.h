// What the library's worker threads have in common: one thread at a time, whose body can be woken and
// asked to stop. Any thread but the worker itself may start and stop it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>

#include "platform/condition.h"
#include "platform/thread.h"

namespace kelcam2::platform {

class Worker {
public:
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Asks the body to return, and waits until it has. It can then be started again.
    void stop();

    // True from the start until the body has returned.
    bool isRunning() const { return running_; }

protected:
    enum class WaitResult { TimedOut, Woken, Stopped };

    Worker() = default;
    // The most derived destructor has called stop(): by now the members that the body uses are gone.
    ~Worker();

    // False while a body runs, and when there is no thread to be had. An exception only ends the body.
    bool launch(std::function<void()> body);

    WaitResult wait();
    WaitResult wait(std::chrono::milliseconds timeout);
    bool stopRequested() const { return stopRequested_; }

    // Ends the current wait early, or else the next one.
    void wake();

private:
    void runBody(const std::function<void()>& body);
    void raise(std::atomic<bool>& flag);
    bool isSignalled() const { return stopRequested_ || woken_; }
    WaitResult takeSignal();

    std::mutex threadMutex_; // guards thread_; the body never takes it
    Thread thread_;
    std::atomic<bool> running_{false};

    std::mutex flagsMutex_; // held to raise one of the two flags, so that a wait cannot miss it
    Condition flagRaised_;
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> woken_{false};
};

} // namespace kelcam2::platform
