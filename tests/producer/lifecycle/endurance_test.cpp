// Open, stream, stop and close, over and over. KELCAM2_ENDURANCE_CYCLES raises the number of cycles.
#include <cstdlib>

#include "producer/lifecycle/lifecycle_fixture.h"
#include "producer/lifecycle/process_state.h"

namespace kelcam2::test {
namespace {

constexpr int kUsualCycles = 10;
// Closing a camera that has vanished takes seconds of time-outs.
constexpr int kCyclesPerVanishing = 25;
constexpr int kImagesPerCycle = 3;
// What allocators keep for themselves; less than one image.
constexpr std::size_t kHeapSlack = 32 << 10;
// Less than one a cycle.
constexpr std::size_t kHandleSlack = kUsualCycles - 1;

int cycleCount() {
    const char* wanted = std::getenv("KELCAM2_ENDURANCE_CYCLES");
    return wanted != nullptr ? std::stoi(wanted) : kUsualCycles;
}

class Endurance : public LifecycleTest {
protected:
    void runCycle(int cycle) {
        SCOPED_TRACE(cycle);
        const bool vanishes = cycle % kCyclesPerVanishing == 0;
        const Acquisition acquisition = acquire(camera_);
        camera_.startStreaming();
        for (int image = 0; image < kImagesPerCycle; ++image) {
            takeImage(acquisition);
        }
        if (vanishes) {
            camera_.vanish();
        }

        const ACQ_STOP_FLAGS flags[] = {ACQ_STOP_FLAGS_DEFAULT, ACQ_STOP_FLAGS_KILL,
                                        KELCAM2_ACQ_FLAGS_KEEP_PENDING};
        stop(acquisition, flags[cycle % std::size(flags)]);
        EXPECT_EQ(streamInfo(acquisition, STREAM_INFO_NUM_QUEUED) +
                      streamInfo(acquisition, STREAM_INFO_NUM_AWAIT_DELIVERY),
                  kBufferCount);
        require(DSClose(acquisition.stream), "DSClose");
        require(DevClose(acquisition.device), "DevClose");

        if (vanishes) {
            // Every other time the device leaves the list, and otherwise it is opened again as it is.
            if (cycle / kCyclesPerVanishing % 2 == 0) {
                require(IFUpdateDeviceList(openInterface(), nullptr, 0), "IFUpdateDeviceList");
            }
            camera_.reappear();
        }
        EXPECT_EQ(camera_.peek(cam::kPrivilege), 0U);
    }

    // A listed device has a socket, so the counts are taken while the list holds this camera alone: one
    // that an earlier test in the process left may still answer for a moment.
    void listTheCameraAlone() {
        EXPECT_TRUE(eventually([&] {
            discover(camera_);
            return deviceIds(openInterface()) == std::vector{deviceId(camera_)};
        }));
    }

    TestCamera& camera_ = addCamera({.frameRate = 200});
};

TEST_F(Endurance, CyclesWithAnUnreliableCameraLeaveNothingBehind) {
    camera_.configureStream({.loss = 0.03, .reordering = 0.01, .duplication = 0.01});
    // The system and the sanitizers keep some things from the first use on, so counting starts after it,
    // once the first cycle's threads have gone: a joined thread may still be listed for a moment.
    runCycle(1);
    listTheCameraAlone();
    ASSERT_TRUE(eventually([] { return endingThreadCount() == 0; }));
    const std::size_t threads = threadCount();
    const std::size_t descriptors = descriptorCount();
    const std::size_t handles = handleCount();
    const std::size_t heap = heapBytesInUse();

    for (int cycle = 0; cycle < cycleCount() && !HasFailure(); ++cycle) {
        runCycle(cycle);
    }

    listTheCameraAlone();
    EXPECT_TRUE(eventually([&] { return threadCount() == threads; })) << "now " << threadCount();
    EXPECT_TRUE(eventually([&] { return descriptorCount() == descriptors; })) << "now " << descriptorCount();
    EXPECT_LE(handleCount(), handles + kHandleSlack);
    EXPECT_LE(heapBytesInUse(), heap + kHeapSlack);
    EXPECT_GT(camera_.counts().resent, 0U);
}

} // namespace
} // namespace kelcam2::test
