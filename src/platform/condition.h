// The library's only kind of condition variable. Its timed wait never looks at the wall clock, which
// MinGW's std::condition_variable does: a clock that is set back can lengthen that wait by as much.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

#include "platform/clock.h"

namespace kelcam2::platform {

class Condition {
public:
    Condition();
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    void notifyAll();

    template <class Predicate>
    void wait(std::unique_lock<std::mutex>& lock, Predicate holds) {
        while (!holds()) {
            sleep(lock);
        }
    }

    // False when the time ran out first.
    template <class Predicate>
    bool waitFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout, Predicate holds) {
        const Deadline deadline(timeout);
        for (auto left = timeout; !holds(); left = deadline.remaining()) {
            if (left <= std::chrono::milliseconds::zero()) {
                return false;
            }
            sleep(lock, left);
        }
        return true;
    }

private:
    // Both may return early.
    void sleep(std::unique_lock<std::mutex>& lock);
    void sleep(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds longest);

    struct State;
    std::unique_ptr<State> state_;
};

} // namespace kelcam2::platform
