// A process that ends while everything runs. Each ending happens in a child, which is this program again.
#include <cstdlib>
#include <thread>

#include "producer/lifecycle/consumer_library.h"
#include "producer/lifecycle/lifecycle_fixture.h"

namespace kelcam2::test {
namespace {

// Not zero, which is also what a thread that ends by itself may leave.
constexpr int kExitCode = 42;

enum class Ending { Plain, WhileAThreadWaits, CloseInStaticDestructor, UnloadInStaticDestructor };

class ProcessEndDeathTest : public LifecycleTest {
protected:
    void expectCleanEnds(Ending ending) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        for (int round = 0; round < 3; ++round) {
            EXPECT_EXIT(streamAndEnd(ending), testing::ExitedWithCode(kExitCode), "^$");
        }
    }

private:
    // A return from main() is this exit(), too. It destroys neither the locals nor the fixture.
    [[noreturn]] void streamAndEnd(Ending ending) {
        // What is loaded first is cleaned up last.
        unload();
        const ConsumerLibrary library([&] { cleanUp(ending); });
        load();

        // The thread sanitizer would report the thread of a time-out that has ended as never joined.
        resendTimeoutMs_ = 0;
        TestCamera camera;
        const Acquisition acquisition = startEverything(camera);
        if (ending == Ending::WhileAThreadWaits || ending == Ending::CloseInStaticDestructor) {
            std::thread([&] {
                size_t size = 0;
                EventGetData(acquisition.deviceEvent, nullptr, &size, GENTL_INFINITE);
            }).detach();
        }
        camera.startStreaming();
        takeImage(acquisition);
        takeImage(acquisition);
        std::exit(kExitCode);
    }

    void cleanUp(Ending ending) {
        if (ending == Ending::CloseInStaticDestructor) {
            GCCloseLib();
        } else if (ending == Ending::UnloadInStaticDestructor) {
            unload();
            // Other destructors follow, during which a thread that was left behind would run on.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
};

TEST_F(ProcessEndDeathTest, IsCleanWithoutAnyCleanUp) {
    expectCleanEnds(Ending::Plain);
}

TEST_F(ProcessEndDeathTest, IsCleanWhileAThreadWaitsForAnEvent) {
    expectCleanEnds(Ending::WhileAThreadWaits);
}

TEST_F(ProcessEndDeathTest, IsCleanWhenAStaticDestructorClosesTheLibrary) {
    expectCleanEnds(Ending::CloseInStaticDestructor);
}

TEST_F(ProcessEndDeathTest, IsCleanWhenAStaticDestructorUnloadsTheLibrary) {
    expectCleanEnds(Ending::UnloadInStaticDestructor);
}

} // namespace
} // namespace kelcam2::test
