#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <mutex>

#include "platform/udp_socket.h"
#include "producer/threads/pnp_interface.h"
#include "producer/threads/sniffer_thread.h"
#include "settings/settings.h"
#include "support/scoped_setting.h"
#include "support/started_network.h"
#include "support/test_network.h"
#include "support/wait.h"

namespace kelcam2::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::uint16_t kDhcpServerPort = 67;

class FakeInterface final : public WatchedInterface {
public:
    void lock() override {
        mutex_.lock();
        ++lockings;
    }
    void unlock() override { mutex_.unlock(); }
    std::vector<ListedCamera> getListedCameras() const override { return listed_; }
    PlugMap getPlugMap() const override { return plugMap_; }

    bool updatePlugMap(const std::string& mac, const std::string& serial, bool add) override {
        const bool changed = add ? plugMap_.emplace(mac, serial).second : plugMap_.erase(mac) != 0;
        if (changed) {
            reports_.push_back((add ? "+" : "-") + mac + " " + serial);
        }
        return changed;
    }

    void list(const std::shared_ptr<EvisionDevice>& client, bool open) {
        const std::lock_guard lock(mutex_);
        listed_.push_back({client, open});
        plugMap_.emplace(client->getMac(), client->getSerialNumber());
    }

    void replaceFirstClient(const std::shared_ptr<EvisionDevice>& client) {
        const std::lock_guard lock(mutex_);
        listed_.front().client = client;
    }

    bool isPlugged(const TestCamera& camera) {
        const std::lock_guard lock(mutex_);
        return plugMap_.contains(camera.id());
    }

    std::vector<std::string> takeReports() {
        const std::lock_guard lock(mutex_);
        return std::exchange(reports_, {});
    }

    std::atomic<int> lockings{0};

private:
    std::mutex mutex_; // guards everything below
    std::vector<ListedCamera> listed_;
    PlugMap plugMap_;
    std::vector<std::string> reports_;
};

std::string added(const TestCamera& camera) {
    return "+" + camera.id() + " " + camera.options().serial;
}

std::string removed(const TestCamera& camera) {
    return "-" + camera.id() + " " + camera.options().serial;
}

// A busy machine can make a camera miss any one short discovery.
class Watchers : public StartedNetwork {
protected:
    bool cycleUntil(const std::function<bool()>& condition) {
        return eventually([&] {
            pnp_.CheckNewDevices();
            return condition();
        });
    }

    FakeInterface owner_;
    PnPInterface pnp_{owner_, adapter()};
};

TEST_F(Watchers, CameraThatAnswersOnOneOfTwoAddressesIsAddedOnceAndRemovedOnce) {
    TestNetwork network;
    network.addHostAddress(cam::ip(10, 0, 0, 1));
    refreshAdapterIps();
    TestCamera camera({.answersForeignHosts = false});

    ASSERT_TRUE(cycleUntil([&] { return owner_.isPlugged(camera); }));
    EXPECT_THAT(owner_.takeReports(), ElementsAre(added(camera)));
    EXPECT_TRUE(cycleUntil([&] { return owner_.takeReports().empty() && owner_.isPlugged(camera); }));

    camera.vanish();
    ASSERT_TRUE(cycleUntil([&] { return !owner_.isPlugged(camera); }));
    EXPECT_THAT(owner_.takeReports(), ElementsAre(removed(camera)));
}

TEST_F(Watchers, ListedCameraThatMissesTheDiscoveryStaysWhileItAnswersAProbe) {
    std::array<TestCamera, 4> cameras;
    auto& [open, closed, lost, heldByOther] = cameras;
    const auto lostClient = clientOf(lost);
    owner_.list(clientOf(open), true);
    owner_.list(clientOf(closed), false);
    owner_.list(lostClient, true);
    owner_.list(clientOf(heldByOther), false);

    std::uint32_t value = 0;
    lostClient->setControlChannelRetries(0);
    lost.inject({.kind = cam::Fault::LoseCommand, .opcode = cam::kReadReg});
    ASSERT_EQ(lostClient->readCCP(value), EV_ERR_TIMEOUT);
    heldByOther.holdByOtherHost(cam::kExclusive);
    for (TestCamera& camera : cameras) {
        camera.inject({.kind = cam::Fault::LoseCommand, .count = cam::kAlways, .opcode = cam::kDiscovery});
    }

    pnp_.CheckNewDevices();

    EXPECT_THAT(owner_.takeReports(), IsEmpty());
    EXPECT_EQ(lostClient->readCCP(value), EV_ERR_DEVICE_LOST);
}

TEST_F(Watchers, ListedCameraIsRemovedWhenItFailsTheProbeAndIsNotProbedAgain) {
    std::array<TestCamera, 2> cameras;
    auto& [open, closed] = cameras;
    const auto openClient = clientOf(open);
    owner_.list(openClient, true);
    owner_.list(clientOf(closed), false);
    const ScopedSetting retries(settings.controlChannelRetries, 0);
    openClient->setControlChannelRetries(0);
    for (TestCamera& camera : cameras) {
        camera.inject({.kind = cam::Fault::LoseCommand, .count = cam::kAlways});
        camera.clearLogs();
    }

    pnp_.CheckNewDevices();
    pnp_.CheckNewDevices();

    std::uint32_t value = 0;
    EXPECT_THAT(owner_.takeReports(), ElementsAre(removed(open), removed(closed)));
    EXPECT_EQ(openClient->readCCP(value), EV_ERR_DEVICE_LOST);
    for (const TestCamera& camera : cameras) {
        EXPECT_THAT(camera.commands(cam::kReadReg), testing::SizeIs(1));
    }
}

TEST_F(Watchers, DeviceListIsFreeDuringAProbeAndAnUpdateMeanwhileCounts) {
    TestCamera camera;
    const auto client = clientOf(camera);
    owner_.list(client, true);
    ASSERT_EQ(client->setControlChannelTimeout(2000), EV_OK);
    client->setControlChannelRetries(0);
    const auto successor = clientOf(camera);
    camera.inject({.kind = cam::Fault::LoseCommand, .count = cam::kAlways});
    camera.clearLogs();

    auto cycle = std::async(std::launch::async, [&] { pnp_.CheckNewDevices(); });
    ASSERT_TRUE(eventually([&] { return !camera.commands(cam::kReadReg).empty(); }));
    owner_.replaceFirstClient(successor);
    cycle.get();

    EXPECT_THAT(owner_.takeReports(), IsEmpty());
}

TEST_F(Watchers, ListedCameraIsRemovedWhenAnotherTakesItsAddress) {
    std::optional<TestCamera> replaced(std::in_place, CameraOptions{.mac = cam::kMakerMac + 0x777});
    const Ipv4 address = replaced->address();
    const std::string removal = removed(*replaced);
    owner_.list(clientOf(*replaced), false);
    replaced.reset();
    const TestCamera successor({.address = address});

    ASSERT_TRUE(cycleUntil([&] { return owner_.isPlugged(successor); }));
    EXPECT_THAT(owner_.takeReports(), ElementsAre(added(successor), removal));
}

TEST_F(Watchers, OneThreadServesEveryScheduledWatcherUntilItIsDeleted) {
    const TestCamera camera;
    FakeInterface switchedOff;
    PnPInterface idle(switchedOff, adapter());
    idle.setDeviceAdd(0);
    idle.setWaitTime(0);
    // The thread is waiting for this one when the others come.
    pnp_.setWaitTime(3'600'000);
    add_pnp_interface_to_list(pnp_);

    for (int round = 0; round < 2; ++round) {
        FakeInterface owner;
        PnPInterface watcher(owner, adapter());
        watcher.setWaitTime(0);
        add_pnp_interface_to_list(watcher);
        add_pnp_interface_to_list(idle);
        EXPECT_TRUE(eventually([&] { return owner.isPlugged(camera); }));
        remove_pnp_interface_from_list(idle);
        remove_pnp_interface_from_list(pnp_);
    }
    EXPECT_EQ(owner_.lockings, 0);
    EXPECT_EQ(switchedOff.lockings, 0);
}

TEST_F(Watchers, OnlyAWholeHardwareAddressWithAListedPrefixStartsASearch) {
    const ScopedSetting prefix(settings.dhcpVendorPrefixes.back(), 0x060102);
    std::vector<std::uint8_t> cutShort(33);
    writeBig<std::uint32_t>(cutShort, 28, kMakerMacPrefix << 8);
    TestNetwork network;
    SnifferThread sniffer(owner_, adapter());
    ASSERT_TRUE(add_sniffer_thread_to_list(sniffer));
    ASSERT_TRUE(add_sniffer_thread_to_list(sniffer));

    network.sendDhcpRequest(cam::kMakerMac);
    network.send({.to = {cam::kHost, kDhcpServerPort}, .bytes = {1}});
    network.send({.to = {cam::kHost, kDhcpServerPort}, .bytes = cutShort});
    network.sendDhcpRequest(0x0A0000'000001);
    network.sendDhcpRequest(0x060102'000001);

    // Without a camera a search is three attempts, each of which takes the lock once. The discovery
    // gives a search too many the time to show.
    ASSERT_TRUE(eventually([&] { return owner_.lockings >= 2 * 3; }));
    adapter()->findDevices(kDiscoveryWait);
    EXPECT_EQ(owner_.lockings, 2 * 3);

    const TestCamera camera;
    EXPECT_TRUE(eventually([&] {
        network.sendDhcpRequest(camera.mac());
        return owner_.isPlugged(camera);
    }));
}

TEST_F(Watchers, DhcpPortIsHeldExactlyWhileThereAreSniffers) {
    const auto takePort = [] {
        auto socket = platform::UdpSocket::open();
        return socket->bind({kAnyAddress, kDhcpServerPort}) ? std::move(socket) : nullptr;
    };
    SnifferThread first(owner_, adapter());
    auto squatter = takePort();
    EXPECT_FALSE(add_sniffer_thread_to_list(first));
    squatter.reset();

    ASSERT_TRUE(add_sniffer_thread_to_list(first));
    {
        SnifferThread second(owner_, adapter());
        ASSERT_TRUE(add_sniffer_thread_to_list(second));
        remove_sniffer_thread_from_list(first);
        EXPECT_EQ(takePort(), nullptr);
    }
    EXPECT_NE(takePort(), nullptr);

    std::vector<std::future<void>> hosts(2);
    for (auto& host : hosts) {
        host = std::async(std::launch::async, [&] {
            for (int round = 0; round < 20; ++round) {
                SnifferThread sniffer(owner_, adapter());
                EXPECT_TRUE(add_sniffer_thread_to_list(sniffer));
            }
        });
    }
}

} // namespace
} // namespace kelcam2::test
