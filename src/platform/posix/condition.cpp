#include "platform/condition.h"

#include <condition_variable>

namespace kelcam2::platform {

// Here the standard one waits on the monotonic clock.
struct Condition::State {
    std::condition_variable variable;
};

Condition::Condition() : state_(std::make_unique<State>()) {}

Condition::~Condition() = default;

void Condition::notifyAll() {
    state_->variable.notify_all();
}

void Condition::sleep(std::unique_lock<std::mutex>& lock) {
    state_->variable.wait(lock);
}

void Condition::sleep(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds longest) {
    state_->variable.wait_for(lock, longest);
}

} // namespace kelcam2::platform
