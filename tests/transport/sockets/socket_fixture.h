// What the tests of the three kinds of socket share.
#pragma once

#include <gmock/gmock.h>

#include <array>
#include <vector>

#include "platform/udp_socket.h"
#include "support/camera/constants.h"
#include "support/wait.h"
#include "transport/sockets/socket.h"

namespace kelcam2::test {

using ByteVector = std::vector<std::uint8_t>;

inline ByteVector copyOf(Bytes bytes) {
    return {bytes.begin(), bytes.end()};
}

class SocketFixture : public testing::Test {
protected:
    SocketFixture() { platform::startSocketLibrary(); }
    ~SocketFixture() override { platform::stopSocketLibrary(); }

    static std::unique_ptr<CommonSocketInterface> make(Endpoint remote = {},
                                                       SocketType type = SocketType::Plain) {
        EvisionStatus status = EV_ERR_UNSPECIFIED;
        auto socket = createSocket(type, remote, 1 << 20, status);
        EXPECT_EQ(status, EV_OK);
        return socket;
    }

    static std::unique_ptr<CommonSocketInterface> makeBound(Endpoint local, Endpoint remote = {},
                                                            SocketType type = SocketType::Plain) {
        auto socket = make(remote, type);
        EXPECT_EQ(socket->bind(local.port, local.address), EV_OK);
        return socket;
    }

    // Empty when nothing arrives in time.
    static ByteVector next(CommonSocketInterface& socket, std::chrono::milliseconds timeout = kPatience) {
        std::array<std::uint8_t, 64> buffer{};
        Datagram datagram;
        const EvisionStatus status =
            socket.recvFrom(buffer, platform::Deadline(timeout), kAnyAddress, datagram);
        EXPECT_THAT(status, testing::AnyOf(EV_OK, EV_ERR_TIMEOUT));
        return status == EV_OK ? copyOf(datagram.bytes) : ByteVector();
    }
};

} // namespace kelcam2::test
