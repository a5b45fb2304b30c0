#include "transport/network/discovery.h"

#include <gmock/gmock.h>

#include <future>
#include <map>

#include "platform/udp_socket.h"
#include "settings/settings.h"
#include "support/scoped_setting.h"
#include "support/started_network.h"
#include "support/test_network.h"
#include "support/wait.h"

namespace kelcam2::test {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testing::SizeIs;
using testing::UnorderedElementsAre;

using Discovery = StartedNetwork;

// From camera address to host address.
std::multimap<Ipv4, Ipv4> routesFoundBy(const NetworkAdapter& adapter) {
    std::multimap<Ipv4, Ipv4> routes;
    for (const auto& client : adapter.findDevices(kDiscoveryWait)) {
        routes.emplace(client->getIp(), client->getHostIp());
    }
    return routes;
}

TEST_F(Discovery, MakesOneClientForEachCameraWithAValidAnswer) {
    TestCamera plain({.gateway = cam::ip(192, 0, 2, 254)});
    TestCamera repeating;
    TestCamera truncating;
    TestCamera refusing;
    repeating.inject({.kind = cam::Fault::Repeat});
    truncating.inject({.kind = cam::Fault::Truncate, .size = 211});
    refusing.inject({.kind = cam::Fault::Refuse});

    std::multimap<std::string, std::shared_ptr<EvisionDevice>> clients;
    for (const auto& client : adapter()->findDevices(kDiscoveryWait)) {
        clients.emplace(client->getMac(), client);
    }

    ASSERT_THAT(clients, UnorderedElementsAre(testing::Key(plain.id()), testing::Key(repeating.id())));
    const EvisionDevice& client = *clients.find(plain.id())->second;
    EXPECT_EQ(client.getIp(), plain.address());
    EXPECT_EQ(client.getSubnetMask(), cam::kMask);
    EXPECT_EQ(client.getGateway(), cam::ip(192, 0, 2, 254));
    EXPECT_EQ(client.getAdapterName(), adapter()->getName());
    EXPECT_EQ(client.getAdapterIndex(), adapter()->getIndex());
    EXPECT_EQ(client.getCapabilities().streamChannelCount, 1U);
}

TEST_F(Discovery, CamerasWhoseCapabilityReadsTimeOutAreAllFoundAndStayUsable) {
    const ScopedSetting retries(settings.controlChannelRetries, 0);
    const ScopedSetting timeout(settings.controlChannelTimeout);
    ASSERT_TRUE(setControlChannelTimeout(kDiscoveryWait.count() + 100));
    std::array<TestCamera, 2> cameras;
    for (TestCamera& camera : cameras) {
        camera.inject({.kind = cam::Fault::LoseCommand, .opcode = cam::kReadReg});
    }

    const auto clients = adapter()->findDevices(kDiscoveryWait);

    ASSERT_THAT(clients, SizeIs(2));
    for (const auto& client : clients) {
        EXPECT_FALSE(client->hasAnswered());
        EXPECT_EQ(client->readCapabilities(), EV_OK);
    }
}

TEST_F(Discovery, CameraIsServedByTheNarrowestHostSubnetOrElseTheFirstAddress) {
    constexpr Ipv4 kWide = cam::ip(10, 0, 0, 5);
    constexpr Ipv4 kNarrow = cam::ip(10, 1, 2, 5);
    const auto record = adapter();
    TestNetwork network;
    network.addHostAddress(kWide, cam::ip(255, 0, 0, 0));
    refreshAdapterIps();
    network.addHostAddress(kNarrow);
    refreshAdapterIps();
    const TestCamera inBoth({.address = cam::ip(10, 1, 2, 77), .mask = cam::ip(255, 0, 0, 0)});
    const TestCamera inWide({.address = cam::ip(10, 9, 9, 9), .mask = cam::ip(255, 0, 0, 0)});
    const TestCamera ownSubnetTooNarrow({.address = cam::ip(10, 8, 8, 8)});

    EXPECT_THAT(routesFoundBy(*record),
                UnorderedElementsAre(Pair(inBoth.address(), kNarrow), Pair(inWide.address(), kWide),
                                     Pair(ownSubnetTooNarrow.address(), cam::kHost)));
}

TEST_F(Discovery, CameraIsReachedFromTheNewAddressAfterTheHostHasChangedIts) {
    constexpr Ipv4 kNewHost = cam::ip(192, 0, 2, 20);
    const auto record = adapter();
    const TestCamera camera;
    TestNetwork network;
    network.removeHostAddress(cam::kHost);
    network.addHostAddress(kNewHost);
    refreshAdapterIps();

    EXPECT_THAT(routesFoundBy(*record), ElementsAre(Pair(camera.address(), kNewHost)));
    const auto client = record->rediscover(camera.address(), kPatience);
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(client->hasAnswered());
}

TEST_F(Discovery, IsSentFromAnAddressThatCouldNotBeUsedAtFirstOnceItCan) {
    constexpr Ipv4 kLater = cam::ip(192, 0, 2, 30);
    const TestCamera camera;
    // As an address that the host gave up between its listing and the bind, and takes back later.
    NetworkAdapterIp entry(kLater, cam::kMask, false);
    const auto ask = [&] {
        return askAllCameras(entry.discoverySocket(), cam::kBroadcast, kDiscoveryWait, LateAnswers::Drop);
    };
    EXPECT_EQ(ask(), std::nullopt);

    TestNetwork network;
    network.addHostAddress(kLater);
    const auto answers = ask();
    network.removeHostAddress(kLater);

    EXPECT_THAT(answers, testing::Optional(SizeIs(1)));
}

TEST_F(Discovery, GlobalDiscoveryChoosesTheBroadcastAddressAndAnUnsetAddressSendsNothing) {
    const TestCamera camera;
    const auto record = adapter();
    record->updateIps({{kAnyAddress, 0}, {cam::kHost, cam::kMask}});

    record->findDevices({});
    record->setGlobalDiscovery(0);
    record->findDevices({});

    ASSERT_TRUE(eventually([&] { return camera.commands(cam::kDiscovery).size() >= 2; }));
    const auto requests = camera.commands(cam::kDiscovery);
    ASSERT_THAT(requests, SizeIs(2));
    EXPECT_EQ(requests[0].destination, cam::kBroadcast);
    EXPECT_EQ(requests[1].destination, cam::ip(192, 0, 2, 255));
    EXPECT_EQ(requests[0].id, 1);
    EXPECT_EQ(requests[1].id, 2);
}

TEST_F(Discovery, OfOneCameraTakesAnswersFromItsAddressOnly) {
    TestCamera camera;

    camera.inject({.kind = cam::Fault::FromOtherAddress, .opcode = cam::kDiscovery});
    EXPECT_EQ(adapter()->rediscover(camera.address(), kDiscoveryWait), nullptr);

    camera.inject({.kind = cam::Fault::FromOtherPort, .opcode = cam::kDiscovery});
    EXPECT_TRUE(clientOf(camera)->hasAnswered());

    EXPECT_EQ(adapter()->rediscover(cam::ip(10, 0, 0, 1), kPatience), nullptr);
}

TEST_F(Discovery, EndsWhileUselessDatagramsKeepArriving) {
    const auto record = adapter();
    NetworkAdapterIp& entry = *record->getIpEntries().front();
    constexpr Ipv4 kBabbler = cam::ip(192, 0, 2, 99);
    std::vector<std::uint8_t> validAnswer(256);
    validAnswer[3] = cam::kDiscovery + 1;
    const cam::Peer discoverySocket{cam::kHost, entry.discoverySocket().socket->getLocalPort()};
    const cam::Peer watchSocket{cam::kHost, entry.watchSocket().socket->getLocalPort()};
    TestNetwork network;
    network.startTrickle({.from = {kBabbler, cam::kControlPort}, .to = discoverySocket, .bytes = {1, 2}},
                         2ms);
    network.startTrickle({.to = watchSocket, .bytes = validAnswer}, 2ms);

    EXPECT_THAT(record->findDevices(kDiscoveryWait), IsEmpty());
    EXPECT_EQ(record->rediscover(kBabbler, kDiscoveryWait), nullptr);
    EXPECT_THAT(record->discover(entry, kDiscoveryWait), testing::Optional(SizeIs(1)));
}

TEST_F(Discovery, EndsAlthoughEverMoreCamerasSeemToAnswer) {
    const auto record = adapter();
    NetworkAdapterIp& entry = *record->getIpEntries().front();
    const Endpoint watchSocket{cam::kHost, entry.watchSocket().socket->getLocalPort()};
    const auto babbler = platform::UdpSocket::open();
    std::vector<std::uint8_t> answer(256);
    answer[3] = cam::kDiscovery + 1;

    auto discovery = std::async(std::launch::async, [&] { return record->discover(entry, 5s); });
    std::uint32_t mac = 0;
    EXPECT_TRUE(eventually([&] {
        for (int i = 0; i < 10; ++i) {
            writeBig<std::uint32_t>(answer, 20, ++mac);
            babbler->sendTo(watchSocket, answer);
        }
        return discovery.wait_for(0s) == std::future_status::ready;
    }));
}

TEST_F(Discovery, WatchersOnOneSocketDoNotTakeEachOthersAnswers) {
    std::array<TestCamera, 3> cameras;
    const auto record = adapter();

    std::vector<std::future<std::optional<DiscoveryAnswers>>> watchers(4);
    for (auto& watcher : watchers) {
        watcher = std::async(std::launch::async, [&] {
            return record->discover(*record->getIpEntries().front(), kDiscoveryWait);
        });
    }
    for (auto& watcher : watchers) {
        EXPECT_THAT(watcher.get(), testing::Optional(SizeIs(cameras.size())));
    }
}

TEST_F(Discovery, LateAnswerCountsForTheWatchButNotForTheDeviceList) {
    TestCamera camera;
    const auto record = adapter();
    NetworkAdapterIp& entry = *record->getIpEntries().front();
    std::vector<std::uint8_t> lateAnswer(256);
    lateAnswer[3] = cam::kDiscovery + 1;
    TestNetwork network;
    for (RequestSocket* socket : {&entry.discoverySocket(), &entry.watchSocket()}) {
        network.send({.to = {cam::kHost, socket->socket->getLocalPort()}, .bytes = lateAnswer});
    }

    EXPECT_THAT(record->discover(entry, kDiscoveryWait), testing::Optional(SizeIs(2)));
    EXPECT_THAT(routesFoundBy(*record), ElementsAre(Pair(camera.address(), cam::kHost)));
}

TEST_F(Discovery, OnTheTestInterfaceFindsTheLoopbackCameraAtThePortItAnswersFrom) {
    TestCamera camera({.link = cam::Link::Loopback});
    const ScopedSetting retries(settings.controlChannelRetries, 0);
    const auto portFoundAs = [&](const std::string& description) {
        NetworkAdapter record({.name = "TestIf", .description = description, .friendlyName = ""});
        record.addIp(kLoopbackAddress, cam::ip(255, 255, 0, 0), true);
        camera.inject({.kind = cam::Fault::FromOtherPort, .opcode = cam::kDiscovery});
        return record.findDevices(kDiscoveryWait).at(0)->getLocation().port;
    };

    EXPECT_NE(portFoundAs("KelmorProducerTestIf"), cam::kControlPort);
    EXPECT_EQ(portFoundAs("Any other name"), cam::kControlPort);
}

} // namespace
} // namespace kelcam2::test
