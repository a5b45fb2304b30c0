/*
 * Starts short bodies on a Thread and checks what join() and a failed body leave behind, then
 * measures a real sleep with the clock and a Deadline.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "platform/clock.h"

namespace kelcam2::platform {
namespace {

TEST(Thread, JoinWaitsForTheBodyAndAllowsTheNextStart) {
    Thread thread;
    std::atomic<int> runs = 0;
    const auto body = [&] {
        sleepMicroseconds(5000);
        ++runs;
    };
    for (int round = 1; round <= 3; ++round) {
        ASSERT_TRUE(thread.start(body));
        EXPECT_FALSE(thread.start(body));
        thread.join();
        // Without a join that waits out the 5 ms sleep, runs would still be round - 1.
        EXPECT_EQ(runs, round);
    }
}

TEST(Thread, AnExceptionEndsOnlyTheThread) {
    Thread thread;
    ASSERT_TRUE(thread.start([] { throw std::runtime_error("lost"); }));
    // An exception that left a std::thread's function would call std::terminate and end the whole
    // test program.
    thread.join();
    EXPECT_FALSE(thread.joinable());
}

TEST(Clock, CountsASleepInMilliseconds) {
    const double before = nowMs();
    const Deadline deadline(std::chrono::milliseconds(10));
    sleepMicroseconds(30'000);
    EXPECT_GE(nowMs() - before, 25.0);
    EXPECT_TRUE(deadline.passed());
    EXPECT_EQ(deadline.remaining().count(), 0);
}

} // namespace
} // namespace kelcam2::platform
