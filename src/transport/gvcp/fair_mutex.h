// A mutex that serves its callers in the order of their coming. A plain one lets a thread that locks in a
// loop keep the others out for as long as it goes on.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/condition.h"

namespace kelcam2 {

class FairMutex {
public:
    void lock() {
        std::unique_lock lock(mutex_);
        const std::uint64_t ticket = nextTicket_++;
        turnEnded_.wait(lock, [&] { return serving_ == ticket; });
    }

    void unlock() {
        const std::lock_guard lock(mutex_);
        ++serving_;
        turnEnded_.notifyAll();
    }

private:
    std::mutex mutex_; // guards the two numbers
    platform::Condition turnEnded_;
    std::uint64_t nextTicket_ = 0;
    std::uint64_t serving_ = 0;
};

} // namespace kelcam2
