// A Windows thread needs the loader lock both to begin and to end. An unload holds that lock, and so does
// a consumer that cleans up in its DllMain. So join() waits for an event in place of the thread, and the
// thread sets it with a call that never returns to this library, which may be unmapped by then.
#include "platform/thread.h"

#include <windows.h>

#include <atomic>

#include "platform/lifetime.h"

namespace kelcam2::platform {
namespace {

// A thread that has not begun after this long, while we hold the loader lock, is waiting for that lock.
constexpr DWORD kBeginPatienceMs = 1000;

// After its body a thread still has to end, which takes the loader lock for a moment. Bounded, because
// the thread that holds that lock may be waiting for ours.
constexpr DWORD kEndPatienceMs = 1000;

// The system's ExitThread, not an import stub of ours. It is looked up at load because the look-up
// needs the loader lock too.
const auto kExitThread = reinterpret_cast<PAPCFUNC>(
    reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "ExitThread")));

// Makes the thread exit, inside the system's own code, when it begins or next waits alertably.
void queueExit(HANDLE thread) {
    QueueUserAPC(kExitThread, thread, 0);
}

} // namespace

struct Thread::State {
    std::function<void()> body;
    HANDLE thread = nullptr;
    HANDLE finished = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> begun{false};

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        for (HANDLE handle : {thread, finished}) {
            if (handle != nullptr) {
                CloseHandle(handle);
            }
        }
    }

    static DWORD WINAPI run(void* argument) {
        State& state = *static_cast<State*>(argument);
        state.begun = true;
        try {
            state.body();
        } catch (const std::exception&) {
            // Only this thread ends.
        }
        queueExit(GetCurrentThread());
        SignalObjectAndWait(state.finished, GetCurrentThread(), INFINITE, TRUE);
        return 0;
    }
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
    if (state->finished == nullptr) {
        return false;
    }
    state->body = std::move(body);
    state->thread = CreateThread(nullptr, 0, State::run, state.get(), 0, nullptr);
    if (state->thread == nullptr) {
        return false;
    }
    state_ = std::move(state);
    return true;
}

void Thread::join() {
    if (!state_) {
        return;
    }
    // The thread's own handle is signalled when the end of the process has killed it.
    const HANDLE ends[] = {state_->finished, state_->thread};
    bool mayEnd = true;
    while (WaitForMultipleObjects(2, ends, FALSE, kBeginPatienceMs) == WAIT_TIMEOUT) {
        if (!state_->begun && (isUnloading() || holdsLoaderLock())) {
            queueExit(state_->thread);
            mayEnd = false;
            break;
        }
    }
    // Where it can, a join also waits for the end itself: Wine crashes the process now and then when it
    // ends while one of its threads is still on the way out.
    if (mayEnd && !isUnloading() && !holdsLoaderLock()) {
        WaitForSingleObject(state_->thread, kEndPatienceMs);
    }
    state_.reset();
}

std::uint64_t currentThreadId() {
    return GetCurrentThreadId();
}

void raiseProcessPriority() {
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

void raiseThreadPriority() {
    if (SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL) == 0) {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    }
}

} // namespace kelcam2::platform
