// The library's only kind of thread. Unlike std::thread it can be joined while the library is being
// unloaded, and nothing that happens on it ends the host process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace kelcam2::platform {

class Thread {
public:
    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when a thread is still to be joined, when none can be made, and during an unload.
    // An exception that leaves the body ends the thread and nothing else.
    [[nodiscard]] bool start(std::function<void()> body);

    // Waits until the body has returned; does nothing without a thread. Never call it from the body.
    void join();

    // True from a successful start() to the join(), also when the body has already returned.
    bool joinable() const { return state_ != nullptr; }

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The system's number for the calling thread; a later thread may get it again.
std::uint64_t currentThreadId();

// Both are wishes: without the right to raise a priority nothing changes.
void raiseProcessPriority();
void raiseThreadPriority();

} // namespace kelcam2::platform
