// A consumer that forgets GCCloseLib, and unloads the library while everything runs.
#include "producer/lifecycle/lifecycle_fixture.h"
#include "producer/lifecycle/process_state.h"
#include "support/test_network.h"

namespace kelcam2::test {
namespace {

class Unload : public LifecycleTest {
protected:
    // The system and the sanitizers keep some things from the first use on, so counting starts after it.
    void SetUp() override {
        startEverything(camera_);
        require(GCCloseLib(), "GCCloseLib");
        unload();
        threads_ = threadCount();
        descriptors_ = descriptorCount();
    }

    Acquisition loadAndStream() {
        load();
        const Acquisition acquisition = startEverything(camera_);
        camera_.startStreaming();
        takeImage(acquisition);
        return acquisition;
    }

    void unloadAndExpectNothingLeft() {
        ASSERT_TRUE(isMapped(libraryPath()));
        ASSERT_GT(threadCount(), threads_);
        ASSERT_GT(descriptorCount(), descriptors_);
        unload();
        EXPECT_FALSE(isMapped(libraryPath()));
        EXPECT_TRUE(eventually([&] { return threadCount() <= threads_; }));
        EXPECT_EQ(descriptorCount(), descriptors_);
        EXPECT_EQ(camera_.peek(cam::kPrivilege), 0U);
        EXPECT_EQ(camera_.peek(cam::kStreamPort), 0U);
    }

    TestNetwork network_;
    TestCamera& camera_ = addCamera();

private:
    std::size_t threads_ = 0;
    std::size_t descriptors_ = 0;
};

TEST_F(Unload, ReleasesEverythingAndTheLibraryWorksAgain) {
    for (int round = 0; round < 5 && !HasFailure(); ++round) {
        loadAndStream();
        // These keep the DHCP watcher, the message thread and the trace writer in the middle of their work.
        network_.sendDhcpRequest(camera_.mac());
        camera_.sendEvent();
        EXPECT_TRUE(eventually([&] { return !readFile(folder() / "kelmor_gige.log").empty(); }));
        unloadAndExpectNothingLeft();
    }
}

TEST_F(Unload, EndsWhileTheWatcherProbesACameraThatHasVanished) {
    loadAndStream();
    camera_.inject({.kind = cam::Fault::LoseCommand, .count = cam::kAlways, .opcode = cam::kDiscovery});
    camera_.inject({.kind = cam::Fault::LoseCommand, .count = cam::kAlways, .address = cam::kVersion});
    camera_.clearLogs();
    ASSERT_TRUE(eventually([&] {
        return std::ranges::any_of(camera_.commands(cam::kReadReg), [](const ReceivedCommand& command) {
            return command.addresses == std::vector{cam::kVersion};
        });
    }));
    camera_.vanish();
    unloadAndExpectNothingLeft();
}

TEST_F(Unload, EndsAmidResendTimeOuts) {
    // Every image has gaps that stay, and time-outs follow each other as fast as they can.
    resendTimeoutMs_ = 1;
    camera_.configureStream({.loss = 0.3, .resend = cam::Resend::Ignore});
    for (int round = 0; round < 5 && !HasFailure(); ++round) {
        loadAndStream();
        unloadAndExpectNothingLeft();
    }
}

TEST_F(Unload, EndsWhileALogPartIsBeingPacked) {
    const Acquisition acquisition = loadAndStream();
    // Sparse, and minutes of work.
    const std::string grow = "truncate -s 100G " + TestNetwork::shellPath(folder() / "kelmor_gige.log");
    ASSERT_EQ(network_.run(grow).status, 0);
    ASSERT_TRUE(eventually([&] {
        remotePort(acquisition.device); // writes a line
        return exists(folder() / "kelmor_gige.001.log.zip");
    }));
    unloadAndExpectNothingLeft();
    EXPECT_FALSE(exists(folder() / "kelmor_gige.001.log.zip"));
}

} // namespace
} // namespace kelcam2::test
