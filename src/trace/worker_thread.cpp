#include "trace/worker_thread.h"

#include <utility>

namespace KHFramework::Debug {

bool CWorkerThread::start() {
    if (running_) {
        return true;
    }
    thread_.join();
    stopRequested_ = false;
    running_ = true;
    bool started = false;
    try {
        started = thread_.start([this] {
            try {
                run();
            } catch (const std::exception&) {
                // The next start() gives the body another chance.
            }
            running_ = false;
        });
    } catch (const std::bad_alloc&) {
        // As good as no thread.
    }
    if (!started) {
        running_ = false;
    }
    return started;
}

void CWorkerThread::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    changed_.notify_one();
    thread_.join();
    running_ = false;
}

void CWorkerThread::wake() {
    {
        const std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_one();
}

bool CWorkerThread::waitForWake() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopRequested_ || std::exchange(woken_, false); });
    return !stopRequested_;
}

void CWorkerThread::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, duration, [this] { return stopRequested(); });
}

} // namespace KHFramework::Debug
