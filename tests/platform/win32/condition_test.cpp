#include "platform/condition.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <thread>

#include "support/wait.h"

// The program's import of the call through which the runtime library reads the wall clock.
extern "C" decltype(&GetSystemTimeAsFileTime) wallClockImport __asm__("__imp_GetSystemTimeAsFileTime");

namespace kelcam2::test {
namespace {

void WINAPI readFallingClock(FILETIME* time) {
    // The upper half counts in steps of seven minutes; this is a day of this century.
    static std::atomic<DWORD> upperHalf{31'000'000};
    *time = {.dwLowDateTime = 0, .dwHighDateTime = --upperHalf};
}

TEST(Condition, TimesOutWhileTheWallClockIsBeingSetBack) {
    DWORD protection = 0;
    ASSERT_TRUE(VirtualProtect(&wallClockImport, sizeof wallClockImport, PAGE_READWRITE, &protection));
    const auto realClock = std::exchange(wallClockImport, readFallingClock);

    std::mutex mutex;
    platform::Condition condition;
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        std::unique_lock lock(mutex);
        EXPECT_FALSE(condition.waitFor(lock, std::chrono::milliseconds(20), [] { return false; }));
        returned = true;
    });
    EXPECT_TRUE(eventually([&] { return returned.load(); }));
    wallClockImport = realClock;
    condition.notifyAll();
    waiter.join();
}

} // namespace
} // namespace kelcam2::test
