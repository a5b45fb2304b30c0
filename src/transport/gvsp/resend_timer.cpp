#include "transport/gvsp/resend_timer.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/condition.h"
#include "platform/lifetime.h"
#include "platform/text.h"

namespace kelcam2 {

namespace {

constexpr std::chrono::milliseconds kTick{10};

// The next tick tries again, so one failure must not end the time-outs of every stream.
template <class Work>
void surviveFailure(const Work& work) {
    try {
        work();
    } catch (const std::exception&) {
        consolePrintf("[exception caught]\n");
    }
}

} // namespace

struct ResendTimer::State {
    ~State() { stop(); }

    void stop() {
        const std::lock_guard threadLock(threadMutex);
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notifyAll();
        thread.join();
        const std::lock_guard lock(mutex);
        stopping = false;
    }

    std::mutex threadMutex; // guards thread; taken before mutex
    platform::Thread thread;

    // Set before the thread looks at the phases, and read after a phase is written: so either the thread
    // sees a restart, or the restart sees that it has to wake the thread.
    std::atomic<bool> mayBeAsleep{false};

    std::mutex mutex; // guards the rest
    platform::Condition changed;
    std::vector<Countdown*> countdowns;
    bool stopping = false;
};

ResendTimer::State& ResendTimer::state() {
    static platform::ProcessWide<State> timer;
    return *timer;
}

void ResendTimer::start() {
    State& timer = state();
    const std::lock_guard threadLock(timer.threadMutex);
    // Without the thread streams still work; only a last block with a gap waits for the stop.
    static_cast<void>(timer.thread.start([&timer] { run(timer); }));
}

void ResendTimer::stop() {
    state().stop();
}

void ResendTimer::run(State& timer) {
    const auto isCounting = [](const Countdown* each) { return each->phase_ != Countdown::Phase::Cancelled; };
    std::unique_lock lock(timer.mutex);
    while (true) {
        timer.mayBeAsleep = true;
        timer.changed.wait(
            lock, [&] { return timer.stopping || std::ranges::any_of(timer.countdowns, isCounting); });
        timer.mayBeAsleep = false;
        if (timer.changed.waitFor(lock, kTick, [&timer] { return timer.stopping; })) {
            return;
        }
        const auto now = platform::SteadyClock::now();
        for (Countdown* countdown : timer.countdowns) {
            countdown->tick(now);
        }
    }
}

ResendTimer::Countdown::Countdown(std::uint32_t timeoutMs, std::function<void()> onTimeout)
    : onTimeout_(std::move(onTimeout)), timeoutMs_(timeoutMs) {
    State& timer = state();
    const std::lock_guard lock(timer.mutex);
    timer.countdowns.push_back(this);
}

ResendTimer::Countdown::~Countdown() {
    {
        State& timer = state();
        const std::lock_guard lock(timer.mutex);
        std::erase(timer.countdowns, this);
    }
    thread_.join();
}

void ResendTimer::Countdown::markRestarted() {
    phase_ = Phase::Restarted;
    if (State& timer = state(); timer.mayBeAsleep) {
        const std::lock_guard lock(timer.mutex);
        timer.changed.notifyAll();
    }
}

void ResendTimer::Countdown::tick(platform::SteadyClock::time_point now) {
    // Read first: a call that has ended has left its restart or cancellation in the phase.
    const bool calling = calling_;
    Phase phase = Phase::Restarted;
    if (phase_.compare_exchange_strong(phase, Phase::Running)) {
        runningSince_ = now;
        return;
    }
    const std::chrono::milliseconds timeout{timeoutMs_.load()};
    if (phase == Phase::Running && !calling && timeout.count() != 0 && now - runningSince_ >= timeout) {
        startCall();
    }
}

void ResendTimer::Countdown::startCall() {
    thread_.join();
    calling_ = true;
    bool started = false;
    surviveFailure([this, &started] {
        started = thread_.start([this] {
            surviveFailure(onTimeout_);
            calling_ = false;
        });
    });
    if (!started) {
        calling_ = false;
    }
}

} // namespace kelcam2
