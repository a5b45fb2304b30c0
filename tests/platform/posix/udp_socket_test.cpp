#include "platform/udp_socket.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "support/camera/constants.h"
#include "support/wait.h"

namespace kelcam2::platform {
namespace {

using namespace std::chrono_literals;

TEST(PosixUdpSocket, SignalsOfTheHostNeitherEndNorProlongAWait) {
    std::signal(SIGUSR1, [](int) {});
    const auto socket = UdpSocket::open();
    ASSERT_TRUE(socket->bind({test::cam::kHost, 4000}));

    // A socket that hears broadcasts waits in another system call.
    for (const bool broadcast : {false, true}) {
        ASSERT_TRUE(socket->setBroadcast(broadcast));
        std::atomic<bool> returned{false};
        std::thread receiver([&] {
            std::array<std::uint8_t, 8> buffer{};
            Datagram datagram;
            const Deadline deadline(200ms);
            EXPECT_EQ(socket->receive(buffer, 200ms, datagram), ReceiveResult::TimedOut);
            EXPECT_TRUE(deadline.passed());
            returned = true;
        });
        EXPECT_TRUE(test::eventually([&] {
            pthread_kill(receiver.native_handle(), SIGUSR1);
            return returned.load();
        }));
        receiver.join();
    }
}

TEST(PosixUdpSocket, SocketsThatShareAPortReceiveOnlyTheirOwnGroup) {
    const std::array groups{test::cam::ip(239, 0, 0, 1), test::cam::ip(239, 0, 0, 2)};
    const std::array sockets{UdpSocket::open(), UdpSocket::open()};
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        ASSERT_TRUE(sockets[i]->setAddressReuse() && sockets[i]->bind({kAnyAddress, 4000}) &&
                    sockets[i]->joinMulticast(groups[i], test::cam::kHost));
    }
    const auto sender = UdpSocket::open();
    ASSERT_TRUE(sender->bind({test::cam::kHost, 4001}));
    sender->sendTo({groups[0], 4000}, std::array<std::uint8_t, 1>{});
    sender->sendTo({groups[1], 4000}, std::array<std::uint8_t, 2>{});

    Datagram datagram;
    ASSERT_EQ(sockets[1]->receiveStreamed(test::kPatience, datagram), ReceiveResult::Received);
    EXPECT_EQ(datagram.bytes.size(), 2U);
}

TEST(PosixUdpSocket, AChildProcessInheritsNoSocket) {
    const auto socket = UdpSocket::open();
    ASSERT_TRUE(socket->bind({test::cam::kHost, 4000}) && socket->setBroadcast(true));
    EXPECT_EQ(std::system("ss -uanp | grep ':4000 ' > $TMPDIR/owners"), 0);
    EXPECT_NE(std::system("grep -q '\"ss\"' $TMPDIR/owners"), 0);
}

// The receive buffer sizes of the host's sockets on the port, as the system reports them.
std::vector<std::int32_t> receiveBufferSizesOn(std::uint16_t port) {
    const std::string command = "ss -uanmH 'sport = :" + std::to_string(port) + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> output(popen(command.c_str(), "r"), pclose);
    std::vector<std::int32_t> sizes;
    std::array<char, 256> line{};
    while (output && std::fgets(line.data(), line.size(), output.get()) != nullptr) {
        if (const char* size = std::strstr(line.data(), ",rb"); size != nullptr) {
            sizes.push_back(std::atoi(size + 3));
        }
    }
    return sizes;
}

// A camera in a foreign subnet answers a discovery by broadcast, which the listeners receive in the
// socket's place, so they hold as much as it does, whichever of the two is set first.
TEST(PosixUdpSocket, ItsBroadcastListenersHaveItsReceiveBufferSize) {
    constexpr std::int32_t kSize = 1 << 20;
    for (const bool sizedFirst : {true, false}) {
        SCOPED_TRACE(sizedFirst);
        const auto socket = UdpSocket::open();
        ASSERT_TRUE(socket->bind({test::cam::kHost, 4000}));
        ASSERT_TRUE(sizedFirst ? socket->setReceiveBufferSize(kSize) && socket->setBroadcast(true)
                               : socket->setBroadcast(true) && socket->setReceiveBufferSize(kSize));
        // The socket, and the listeners to the limited broadcast and to that of its subnet.
        const std::int32_t size = socket->receiveBufferSize().value_or(0);
        EXPECT_NE(size, UdpSocket::open()->receiveBufferSize());
        EXPECT_EQ(receiveBufferSizesOn(4000), std::vector(3, size));
    }
}

} // namespace
} // namespace kelcam2::platform
