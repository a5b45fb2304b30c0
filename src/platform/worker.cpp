/*
 * Runs a body on its own thread and lets other threads wake or stop it. launch() and stop() take
 * turns under threadMutex_, while wake() and stop() raise a flag under flagsMutex_ that ends the
 * body's wait(). A stop stays raised until the next launch, but a wake is used up by one wait.
 */
#include "platform/worker.h"

#include <cassert>
#include <exception>

namespace kelcam2::platform {

Worker::~Worker() {
    assert(!thread_.joinable());
}

bool Worker::launch(std::function<void()> body) {
    const std::lock_guard lock(threadMutex_);
    if (running_) {
        return false;
    }
    // A body that returned by itself leaves its thread unjoined, and start() refuses while one is
    // held.
    thread_.join();
    stopRequested_ = false;
    woken_ = false;
    // Set before the start, because a short body may clear it before start() has returned.
    running_ = true;
    try {
        if (thread_.start([this, body = std::move(body)] { runBody(body); })) {
            return true;
        }
    } catch (const std::bad_alloc&) {
        // As good as no thread.
    }
    running_ = false;
    return false;
}

void Worker::stop() {
    const std::lock_guard lock(threadMutex_);
    raise(stopRequested_);
    thread_.join();
    // During an unload a thread may end without having begun its body.
    running_ = false;
}

void Worker::wake() {
    raise(woken_);
}

Worker::WaitResult Worker::wait() {
    std::unique_lock lock(flagsMutex_);
    flagRaised_.wait(lock, [this] { return isSignalled(); });
    return takeSignal();
}

Worker::WaitResult Worker::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(flagsMutex_);
    flagRaised_.waitFor(lock, timeout, [this] { return isSignalled(); });
    return takeSignal();
}

void Worker::runBody(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception&) {
        // The next start gives the body another chance.
    }
    running_ = false;
}

void Worker::raise(std::atomic<bool>& flag) {
    {
        const std::lock_guard lock(flagsMutex_);
        flag = true;
    }
    flagRaised_.notifyAll();
}

Worker::WaitResult Worker::takeSignal() {
    // Tested first, so a stop wins over a wake raised alongside it.
    if (stopRequested_) {
        return WaitResult::Stopped;
    }
    return woken_.exchange(false) ? WaitResult::Woken : WaitResult::TimedOut;
}

} // namespace kelcam2::platform
