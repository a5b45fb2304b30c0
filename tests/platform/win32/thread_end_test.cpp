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
        // A handle of its own, not the thread's id, which a later thread may be given again.
        std::atomic<HANDLE> itself = nullptr;
        ASSERT_TRUE(thread.start([&] {
            HANDLE handle = nullptr;
            DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &handle,
                            SYNCHRONIZE, FALSE, 0);
            itself = handle;
        }));
        thread.join();
        ASSERT_NE(itself.load(), nullptr);
        EXPECT_EQ(WaitForSingleObject(itself, 0), WAIT_OBJECT_0) << "in round " << round;
        CloseHandle(itself);
    }
}

} // namespace
} // namespace kelcam2::platform
