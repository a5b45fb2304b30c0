/*
 * Sends datagrams between sockets on the test host and checks when waitForAny reports one. A wait
 * must leave the datagram in its socket for a later receive, and must pass over a socket that was
 * interrupted. The fixture holds the socket library open around each test, so sockets are opened
 * and closed within its lifetime.
 */
#include "platform/udp_socket.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/clock.h"
#include "support/camera/constants.h"
#include "support/socket_wait.h"
#include "support/wait.h"

namespace kelcam2::platform {
namespace {

using namespace std::chrono_literals;

class UdpSocketTest : public testing::Test {
protected:
    UdpSocketTest() { EXPECT_TRUE(startSocketLibrary()); }
    ~UdpSocketTest() override { stopSocketLibrary(); }
};

TEST_F(UdpSocketTest, AWaitOnSeveralSocketsEndsWithADatagramOnAnyOfThemAndLeavesItThere) {
    constexpr std::uint16_t kFirstPort = 4000;
    std::array<std::unique_ptr<UdpSocket>, 3> owners;
    std::array<UdpSocket*, 3> sockets{};
    for (std::size_t i = 0; i < owners.size(); ++i) {
        owners[i] = UdpSocket::open();
        ASSERT_TRUE(owners[i]->bind({test::cam::kHost, static_cast<std::uint16_t>(kFirstPort + i)}));
        sockets[i] = owners[i].get();
    }
    const auto sender = UdpSocket::open();
    // Port 0 lets the system choose a free port.
    ASSERT_TRUE(sender->bind({test::cam::kHost, 0}));
    EXPECT_FALSE(UdpSocket::waitForAny(sockets, 20ms));

    ASSERT_EQ(sender->sendTo({test::cam::kHost, kFirstPort + 2}, std::array<std::uint8_t, 3>{}),
              SendResult::Sent);
    EXPECT_TRUE(UdpSocket::waitForAny(sockets, test::kPatience));
    // Still true with no time to wait, because the first wait did not take the datagram out.
    EXPECT_TRUE(UdpSocket::waitForAny(sockets, 0ms));

    std::array<std::uint8_t, 8> buffer{};
    Datagram datagram;
    EXPECT_EQ(owners[2]->receive(buffer, 0ms, datagram), ReceiveResult::Received);
    EXPECT_EQ(datagram.bytes.size(), 3U);
    EXPECT_FALSE(UdpSocket::waitForAny(sockets, 0ms));
}

TEST_F(UdpSocketTest, AWaitOnSeveralSocketsPassesOverOneThatWasInterrupted) {
    // Its receive takes nothing any more, so the datagram that lies in it must not end the wait.
    constexpr Endpoint kInterrupted{test::cam::kHost, 4000};
    const auto interrupted = UdpSocket::open();
    ASSERT_TRUE(interrupted->bind(kInterrupted));
    ASSERT_EQ(interrupted->sendTo(kInterrupted, std::array<std::uint8_t, 1>{}), SendResult::Sent);
    const std::array alone{interrupted.get()};
    // The datagram must have arrived before the interruption, or the wait below would have nothing
    // to pass over.
    ASSERT_TRUE(UdpSocket::waitForAny(alone, test::kPatience));
    interrupted->interrupt();
    test::expectWaitPassesOver(*interrupted, {test::cam::kHost, 4001});
}

} // namespace
} // namespace kelcam2::platform
