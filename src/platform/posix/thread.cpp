#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include "platform/lifetime.h"

namespace kelcam2::platform {
namespace {

constexpr int kHighProcessNiceness = -10;
constexpr int kHighestThreadNiceness = -15;

// A new thread inherits this mask, so the host's signal handlers stay on the host's threads.
class BlockedSignals {
public:
    BlockedSignals() {
        sigset_t blocked;
        sigfillset(&blocked);
        for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
            sigdelset(&blocked, fault);
        }
        pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    }
    ~BlockedSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
    sigset_t previous_{};
};

void* runBody(void* body) {
    try {
        (*static_cast<std::function<void()>*>(body))();
    } catch (const std::exception&) {
        // Only this thread ends.
    }
    return nullptr;
}

} // namespace

struct Thread::State {
    std::function<void()> body;
    pthread_t thread{};
};

Thread::Thread() = default;

Thread::~Thread() {
    join();
}

bool Thread::start(std::function<void()> body) {
    if (state_ || isUnloading()) {
        return false;
    }
    auto state = std::make_unique<State>();
    state->body = std::move(body);
    const BlockedSignals blocked;
    if (pthread_create(&state->thread, nullptr, runBody, &state->body) != 0) {
        return false;
    }
    state_ = std::move(state);
    return true;
}

void Thread::join() {
    if (state_) {
        pthread_join(state_->thread, nullptr);
        state_.reset();
    }
}

std::uint64_t currentThreadId() {
    return pthread_self();
}

void raiseProcessPriority() {
    // Linux keeps niceness per thread: the main thread's is what new threads inherit and tools show.
    setpriority(PRIO_PROCESS, static_cast<id_t>(getpid()), kHighProcessNiceness);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kHighProcessNiceness);
}

void raiseThreadPriority() {
    const sched_param realTime{.sched_priority = sched_get_priority_min(SCHED_RR)};
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &realTime) != 0) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kHighestThreadNiceness);
    }
}

} // namespace kelcam2::platform
