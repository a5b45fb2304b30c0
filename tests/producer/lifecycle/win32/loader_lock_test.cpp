// A consumer that cleans up in its own DllMain, where no thread can begin or end.
#include "producer/lifecycle/consumer_library.h"
#include "producer/lifecycle/lifecycle_fixture.h"
#include "producer/lifecycle/process_state.h"

namespace kelcam2::test {
namespace {

class UnderTheLoaderLock : public LifecycleTest {
protected:
    // The hardest moment: a resend time-out has just made a thread, which waits for the lock.
    void expectToEnd(const std::function<void()>& cleanUp) {
        TestCamera camera;
        camera.configureStream({.resend = cam::Resend::Ignore});
        const std::size_t idleThreads = threadCount();
        const Acquisition acquisition = startEverything(camera);
        // A thread that has not begun when the lock is taken waits for it. So the receive thread and the
        // resend timer first show that they run, and the threads of their time-outs end before.
        const std::size_t runningThreads = threadCount();
        camera.sendPartialImage({.firstPackets = 3});
        takeImage(acquisition);
        ASSERT_TRUE(eventually([&] { return threadCount() <= runningThreads; }));
        {
            const ConsumerLibrary library([&] {
                const std::size_t busyThreads = threadCount();
                camera.sendPartialImage({.firstPackets = 3});
                EXPECT_TRUE(eventually([&] { return threadCount() > busyThreads; }));
                cleanUp();
            });
        }
        EXPECT_EQ(camera.peek(cam::kPrivilege), 0U);
        unload();
        EXPECT_TRUE(eventually([&] { return threadCount() <= idleThreads; }));
    }
};

TEST_F(UnderTheLoaderLock, TheLibraryCanBeClosed) {
    expectToEnd([&] { EXPECT_EQ(GCCloseLib(), GC_ERR_SUCCESS); });
}

TEST_F(UnderTheLoaderLock, TheLibraryCanBeUnloaded) {
    expectToEnd([&] { unload(); });
}

} // namespace
} // namespace kelcam2::test
