// A check of the wait on several sockets, for the sockets that each platform leaves nothing to receive
// from.
#pragma once

#include <gtest/gtest.h>

#include <array>

#include "platform/clock.h"
#include "platform/udp_socket.h"
#include "support/wait.h"

namespace kelcam2::test {

// `dead` must neither end a wait nor make it spin: beside a socket bound to `free`, the wait answers for
// that one alone, and alone it lasts its time.
inline void expectWaitPassesOver(platform::UdpSocket& dead, Endpoint free) {
    using namespace std::chrono_literals;
    using platform::UdpSocket;
    const auto open = UdpSocket::open();
    ASSERT_TRUE(open->bind(free));
    const std::array both{&dead, open.get()};
    EXPECT_FALSE(UdpSocket::waitForAny(both, 0ms));
    ASSERT_EQ(open->sendTo(free, std::array<std::uint8_t, 2>{}), platform::SendResult::Sent);
    EXPECT_TRUE(UdpSocket::waitForAny(both, kPatience));
    std::array<std::uint8_t, 8> buffer{};
    Datagram datagram;
    EXPECT_EQ(open->receive(buffer, 0ms, datagram), platform::ReceiveResult::Received);

    const std::array alone{&dead};
    const platform::Deadline deadline(20ms);
    EXPECT_FALSE(UdpSocket::waitForAny(alone, 20ms));
    EXPECT_TRUE(deadline.passed());
}

} // namespace kelcam2::test
