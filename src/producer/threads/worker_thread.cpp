#include "producer/threads/worker_thread.h"

#include <cassert>
#include <exception>
#include <utility>

namespace kelcam2 {
namespace {

constexpr std::chrono::milliseconds kPauseAfterException{100};

} // namespace

CProducerWorkerThread::~CProducerWorkerThread() {
    assert(!thread_.joinable());
}

bool CProducerWorkerThread::start() {
    const std::lock_guard threadLock(threadMutex_);
    if (thread_.joinable()) {
        return false;
    }
    {
        const std::lock_guard lock(flagsMutex_);
        stopRequested_ = false;
        woken_ = false;
    }
    try {
        return thread_.start([this] { threadProc(); });
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CProducerWorkerThread::stop() {
    const std::lock_guard threadLock(threadMutex_);
    {
        const std::lock_guard lock(flagsMutex_);
        stopRequested_ = true;
    }
    flagsChanged_.notify_all();
    thread_.join();
}

CProducerWorkerThread::WaitResult CProducerWorkerThread::wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(flagsMutex_);
    flagsChanged_.wait_for(lock, timeout, [this] { return stopRequested_ || woken_; });
    if (stopRequested_) {
        return WaitResult::Stopped;
    }
    return std::exchange(woken_, false) ? WaitResult::Woken : WaitResult::TimedOut;
}

bool CProducerWorkerThread::stopRequested() const {
    const std::lock_guard lock(flagsMutex_);
    return stopRequested_;
}

void CProducerWorkerThread::wake() {
    {
        const std::lock_guard lock(flagsMutex_);
        woken_ = true;
    }
    flagsChanged_.notify_all();
}

// A moment without memory must not end a heartbeat or a watch for good.
void CProducerWorkerThread::threadProc() {
    do {
        try {
            run();
            return;
        } catch (const std::exception&) {
            // What the body was in the middle of is given up.
        }
    } while (wait(kPauseAfterException) != WaitResult::Stopped);
}

} // namespace kelcam2
