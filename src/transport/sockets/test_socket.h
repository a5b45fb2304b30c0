// The socket of the test interface. It talks to a camera on the loopback address, and its stream is made
// up on the spot: black Mono8 images of 4000 x 3000 pixels, about 30 a second.
#pragma once

#include <array>

#include "transport/gvsp/packet_format.h"
#include "transport/sockets/berkeley_socket.h"

namespace kelcam2 {

// The test stream's packet size as a camera counts it, with the IP and UDP headers.
inline constexpr std::uint32_t kTestStreamPacketSize = 9000;

class TestSocket final : public BerkeleySocket {
public:
    TestSocket(Endpoint remote, std::int32_t receiveBufferSize);

    // Goes to 127.0.0.1 port 3956, whatever the destination.
    EvisionStatus sendBroadcast(Ipv4 destination, Bytes bytes) override;

    // Never fails, and waits only before a trailer, to keep the frame rate. The sender is the remote end.
    EvisionStatus recv(std::chrono::milliseconds timeout, Datagram& datagram) override;

private:
    static constexpr std::size_t kDatagramSize = kTestStreamPacketSize - gvsp::kIpAndUdpHeaderSize;

    void waitForEndOfFrame();

    std::array<std::uint8_t, gvsp::kStandardHeaderSize + gvsp::kImageLeaderSize> leader_{};
    std::array<std::uint8_t, gvsp::kStandardHeaderSize + gvsp::kShortTrailerSize> trailer_{};
    std::array<std::uint8_t, kDatagramSize> payload_{};
    std::uint32_t packetId_ = 0;
    std::uint16_t blockId_ = 1;
    platform::SteadyClock::time_point blockStart_ = platform::SteadyClock::now();
};

} // namespace kelcam2
