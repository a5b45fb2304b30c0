#include "transport/gvsp/resend_timer.h"

#include <gtest/gtest.h>

#include "support/wait.h"

namespace kelcam2::test {
namespace {

using platform::SteadyClock;

TEST(ResendTimer, ACountdownIsNeverEarlyAndASlowCallHoldsUpNoOther) {
    ResendTimer::start();
    std::atomic<int> slowCalls{0};
    std::atomic<int> cancelledCalls{0};
    std::atomic<int> calls{0};
    std::atomic<bool> released{false};
    ResendTimer::Countdown slow(1, [&] {
        ++slowCalls;
        static_cast<void>(eventually([&] { return released.load(); }));
    });
    ResendTimer::Countdown cancelled(1, [&] { ++cancelledCalls; });
    cancelled.cancel();
    slow.restart();
    ASSERT_TRUE(eventually([&] { return slowCalls == 1; }));

    const auto start = SteadyClock::now();
    ResendTimer::Countdown countdown(100, [&] {
        EXPECT_GE(SteadyClock::now() - start, std::chrono::milliseconds(100));
        ++calls;
    });
    countdown.restart();
    EXPECT_TRUE(eventually([&] { return calls >= 3; }));
    EXPECT_EQ(slowCalls, 1);
    EXPECT_EQ(cancelledCalls, 0);

    released = true;
    ResendTimer::stop();
}

TEST(ResendTimer, ARestartWakesTheTimerThatHadNothingToWatch) {
    ResendTimer::start();
    std::atomic<int> calls{0};
    ResendTimer::Countdown countdown(1, [&] {
        countdown.cancel();
        ++calls;
    });
    for (int round = 1; round <= 3; ++round) {
        // Nothing shows that the timer is asleep; where it is not yet, the round just proves less.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        countdown.restart();
        ASSERT_TRUE(eventually([&] { return calls >= round; }));
    }
    ResendTimer::stop();
}

} // namespace
} // namespace kelcam2::test
