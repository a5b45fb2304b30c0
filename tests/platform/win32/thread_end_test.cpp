#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>

#include "platform/thread.h"

namespace kelcam2::platform {
namespace {

// Wine now and then crashes a process that ends while one of its threads is still on the way out, so a
// join that may wait for the thread's end does.
TEST(Thread, AJoinOutsideTheLoaderLockReturnsOnlyWhenTheThreadHasEnded) {
    for (int round = 0; round < 20; ++round) {
        Thread thread;
        std::atomic<DWORD> id = 0;
        ASSERT_TRUE(thread.start([&] { id = GetCurrentThreadId(); }));
        thread.join();
        // A thread that is gone entirely cannot be opened at all.
        if (HANDLE handle = OpenThread(SYNCHRONIZE, FALSE, id); handle != nullptr) {
            EXPECT_EQ(WaitForSingleObject(handle, 0), WAIT_OBJECT_0) << "in round " << round;
            CloseHandle(handle);
        }
    }
}

} // namespace
} // namespace kelcam2::platform
