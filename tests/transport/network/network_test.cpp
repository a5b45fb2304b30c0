#include <gmock/gmock.h>

#include "platform/udp_socket.h"
#include "settings/settings.h"
#include "support/platform_quirks.h"
#include "support/started_network.h"
#include "support/test_network.h"
#include "support/wait.h"
#include "transport/gvsp/packet_dropper.h"

namespace kelcam2::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Network = StartedNetwork;

TEST_F(Network, ShutdownReleasesWhatTheStartSetUpAndTheNextStartBeginsAfresh) {
    const auto* connector = getFilterConnector();
    ASSERT_NE(connector, nullptr);
    EXPECT_FALSE(isPacketDropperLoaded());

    writeFile(folder_ / "PacketDropper.json", "[]");
    EXPECT_EQ(startNetwork(folder_.path()), EV_OK);
    EXPECT_EQ(getFilterConnector(), connector);
    EXPECT_TRUE(isPacketDropperLoaded());
    const std::weak_ptr<NetworkAdapter> record = adapter();

    shutdownNetwork();
    EXPECT_EQ(getFilterConnector(), nullptr);
    EXPECT_FALSE(isPacketDropperLoaded());
    EXPECT_TRUE(record.expired());

    EXPECT_EQ(startNetwork(folder_.path()), EV_OK);
    const TestCamera camera;
    EXPECT_TRUE(clientOf(camera)->hasAnswered());
}

TEST_F(Network, SocketSizeBoundsAreTheLimitsOfWhatTheSystemGrantsUpTo256MiB) {
    constexpr std::int32_t kCap = 256 << 20;
    const auto socket = platform::UdpSocket::open();
    const auto reportedFor = [&](std::int32_t size) {
        EXPECT_TRUE(socket->setReceiveBufferSize(size));
        return socket->receiveBufferSize().value_or(0);
    };
    const std::int32_t largest = settings.maxSocketSize;

    EXPECT_EQ(settings.minSocketSize, 16384);
    ASSERT_GT(largest, 16384);
    // Windows grants any size.
    ASSERT_LE(largest, kCap);
    EXPECT_GT(reportedFor(largest), reportedFor(largest - 4096));
    if (largest < kCap) {
        EXPECT_EQ(reportedFor(largest), reportedFor(2 * largest));
    }
}

TEST_F(Network, ListFollowsTheHostAndARecordOutlivesItsAdapter) {
    TestNetwork network;
    const auto first = adapter();
    if (kRemovedAdaptersStayListed) {
        const auto withoutAddress = testing::Pointee(testing::Property(&NetworkAdapter::getIpCount, 0U));
        EXPECT_THAT(getAdapters(), testing::AnyOf(ElementsAre(first), ElementsAre(first, withoutAddress)));
    } else {
        EXPECT_THAT(getAdapters(), ElementsAre(first));
    }

    network.addSecondAdapter();
    network.addHostAddress(cam::ip(10, 1, 0, 1), cam::ip(255, 255, 0, 0));
    ASSERT_TRUE(eventually([&] { return findAdapter(cam::kSecondHost) && first->getIpCount() == 2; }));
    const auto second = adapter(cam::kSecondHost);
    EXPECT_THAT(getAdapters(), ElementsAre(first, second));
    EXPECT_EQ(first->getIpCount(), 2U);
    EXPECT_EQ(first->getIpAndMask(1), (IpAndMask{cam::ip(10, 1, 0, 1), cam::ip(255, 255, 0, 0)}));
    EXPECT_EQ(first->getIpAndMask(2), std::nullopt);

    network.removeSecondAdapter();
    if (kRemovedAdaptersStayListed) {
        EXPECT_THAT(getAdapters(), ElementsAre(first, second));
    } else {
        EXPECT_TRUE(eventually([&] { return getAdapters() == AdapterList{first}; }));
    }
    EXPECT_THAT(second->findDevices({}), IsEmpty());
}

} // namespace
} // namespace kelcam2::test
