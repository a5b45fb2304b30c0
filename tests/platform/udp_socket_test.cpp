#include "platform/udp_socket.h"

#include <gtest/gtest.h>

#include <array>

#include "support/camera/constants.h"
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
    ASSERT_TRUE(sender->bind({test::cam::kHost, 0}));
    EXPECT_FALSE(UdpSocket::waitForAny(sockets, 20ms));

    ASSERT_EQ(sender->sendTo({test::cam::kHost, kFirstPort + 2}, std::array<std::uint8_t, 3>{}),
              SendResult::Sent);
    EXPECT_TRUE(UdpSocket::waitForAny(sockets, test::kPatience));
    EXPECT_TRUE(UdpSocket::waitForAny(sockets, 0ms));

    std::array<std::uint8_t, 8> buffer{};
    Datagram datagram;
    EXPECT_EQ(owners[2]->receive(buffer, 0ms, datagram), ReceiveResult::Received);
    EXPECT_EQ(datagram.bytes.size(), 3U);
    EXPECT_FALSE(UdpSocket::waitForAny(sockets, 0ms));
}

} // namespace
} // namespace kelcam2::platform
