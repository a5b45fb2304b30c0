#include <gmock/gmock.h>

#include <algorithm>
#include <mutex>

#include "producer/events/device_event.h"
#include "producer/threads/heartbeat_thread.h"
#include "producer/threads/message_thread.h"
#include "support/started_network.h"
#include "support/wait.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;

class CameraThreads : public StartedNetwork, public ClientSource {
protected:
    std::shared_ptr<EvisionDevice> getEvisionDevice() const override {
        const std::lock_guard lock(mutex_);
        ++lookups_;
        return client_;
    }

    void setClient(std::shared_ptr<EvisionDevice> client) {
        const std::lock_guard lock(mutex_);
        client_ = std::move(client);
    }

    static std::ptrdiff_t heartbeatsAt(const TestCamera& camera) {
        return std::ranges::count(camera.commands(cam::kReadReg), 0, &ReceivedCommand::flags);
    }

    mutable std::atomic<int> lookups_{0};

private:
    mutable std::mutex mutex_; // guards client_
    std::shared_ptr<EvisionDevice> client_;
};

TEST_F(CameraThreads, HeartbeatFollowsTheTimeoutAndTheClient) {
    const TestCamera first;
    const TestCamera second;
    setClient(clientOf(first));
    CHeartBeatThread heartbeat(*this);

    heartbeat.setTimeout(499);
    EXPECT_TRUE(heartbeat.start());
    ASSERT_TRUE(eventually([&] { return heartbeatsAt(first) >= 1; }));
    heartbeat.stop();

    // The thread is in the middle of an hour's wait when the next time-out comes.
    heartbeat.setTimeout(3 * 3'600'000);
    EXPECT_FALSE(heartbeat.start());
    setClient(clientOf(second));
    const platform::Deadline twoIntervals(2 * 200ms);
    heartbeat.setTimeout(600);
    ASSERT_TRUE(eventually([&] { return heartbeatsAt(second) >= 2; }));
    EXPECT_TRUE(twoIntervals.passed());
}

TEST_F(CameraThreads, DisabledHeartbeatSendsNothingUntilItIsEnabled) {
    const TestCamera camera;
    setClient(clientOf(camera));
    CHeartBeatThread heartbeat(*this);
    heartbeat.disable();
    heartbeat.start();

    // The discovery lasts for several intervals.
    adapter()->findDevices(kDiscoveryWait);
    EXPECT_EQ(heartbeatsAt(camera), 0);

    heartbeat.enable();
    EXPECT_TRUE(eventually([&] { return heartbeatsAt(camera) >= 1; }));
}

TEST_F(CameraThreads, MessageThreadWaitsForAChannelAndQueuesItsPacketsUnchanged) {
    TestCamera camera({.writesNeedControl = false});
    CEventDevEvent event;
    CMessageThread thread(*this, event);
    const platform::Deadline twoRests(2 * 10ms);
    thread.start();
    ASSERT_TRUE(eventually([&] { return lookups_ >= 3; }));
    EXPECT_TRUE(twoRests.passed());

    const auto client = clientOf(camera);
    setClient(client);
    ASSERT_EQ(client->openMessageChannel(10, 2), EV_OK);
    camera.sendRaw({1, 2, 3}, cam::kMessageChannel);
    const auto sent = camera.sendEvent({.data = {9, 8, 7, 6}});

    std::vector<std::uint8_t> received(576);
    std::size_t size = received.size();
    ASSERT_EQ(event.getData(received.data(), &size, kPatience.count()), GC_ERR_SUCCESS);
    received.resize(size);
    EXPECT_EQ(received, sent);
}

} // namespace
} // namespace kelcam2::test
