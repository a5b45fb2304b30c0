// One process-wide thread that notices when a stream has stopped in the middle of a block. It sleeps
// while no stream is in one.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/clock.h"
#include "platform/thread.h"

namespace kelcam2 {

class ResendTimer {
public:
    // For network start-up and shutdown. Each does nothing when the timer is in that state already.
    static void start();
    static void stop();

    // Runs out when it has not been restarted for its time-out, and then calls its function at every
    // tick until it is restarted or cancelled. The calls run one at a time on a thread of the countdown's
    // own, so a stream that is slow to deliver does not hold up the others.
    class Countdown {
    public:
        Countdown(std::uint32_t timeoutMs, std::function<void()> onTimeout);
        // Waits for a call that is under way.
        ~Countdown();

        // With zero it never runs out.
        void setTimeout(std::uint32_t ms) { timeoutMs_ = ms; }

        // Cheap enough for every packet: the timer reads the clock, at its next tick.
        void restart() {
            if (phase_.load(std::memory_order_relaxed) != Phase::Restarted) [[unlikely]] {
                markRestarted();
            }
        }
        void cancel() { phase_.store(Phase::Cancelled, std::memory_order_relaxed); }

    private:
        friend class ResendTimer;
        enum class Phase : std::uint8_t { Cancelled, Restarted, Running };

        void markRestarted();
        void tick(platform::SteadyClock::time_point now);
        void startCall();

        const std::function<void()> onTimeout_;
        std::atomic<std::uint32_t> timeoutMs_;
        std::atomic<Phase> phase_{Phase::Cancelled};
        std::atomic<bool> calling_{false};

        // Only the timer touches these while the countdown is on its list.
        platform::SteadyClock::time_point runningSince_;
        platform::Thread thread_;
    };

private:
    struct State;
    static State& state();
    static void run(State& timer);
};

} // namespace kelcam2
