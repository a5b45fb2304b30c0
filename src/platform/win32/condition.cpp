#include "platform/condition.h"

#include <windows.h>

#include <algorithm>

namespace kelcam2::platform {

// The system's variable cannot release a std::mutex. A sleeper therefore takes the gate before it lets go
// of that, and a notification passes the gate first, so none falls between the release and the sleep.
struct Condition::State {
    CONDITION_VARIABLE variable{};
    SRWLOCK gate{};

    void sleep(std::unique_lock<std::mutex>& lock, DWORD ms) {
        AcquireSRWLockExclusive(&gate);
        lock.unlock();
        SleepConditionVariableSRW(&variable, &gate, ms, 0);
        ReleaseSRWLockExclusive(&gate);
        lock.lock();
    }
};

Condition::Condition() : state_(std::make_unique<State>()) {}

Condition::~Condition() = default;

void Condition::notifyAll() {
    AcquireSRWLockExclusive(&state_->gate);
    ReleaseSRWLockExclusive(&state_->gate);
    WakeAllConditionVariable(&state_->variable);
}

void Condition::sleep(std::unique_lock<std::mutex>& lock) {
    state_->sleep(lock, INFINITE);
}

void Condition::sleep(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds longest) {
    state_->sleep(lock,
                  static_cast<DWORD>(std::min(longest, std::chrono::milliseconds(INFINITE - 1)).count()));
}

} // namespace kelcam2::platform
