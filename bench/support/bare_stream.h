// The floor of a stream: an emulated camera whose packets a bare loop receives and copies into place. It
// checks nothing and asks for nothing.
#pragma once

#include <cstring>

#include "bench/support/bare_socket.h"
#include "bench/support/load.h"
#include "support/test_camera.h"

namespace kelcam2::bench {

class BareStream {
public:
    explicit BareStream(const Load& load)
        : camera_(load.cameraOptions()),
          socket_(load.packetSize - kIpAndUdpHeaderSize),
          dataPerPacket_(load.dataPerPacket()),
          trailerId_(load.trailerId()) {
        camera_.configureStream(load.streamOptions());
        camera_.poke(test::cam::kStreamDestination, test::cam::kHost);
        camera_.poke(test::cam::kStreamPort, socket_.port());
    }

    test::TestCamera& camera() { return camera_; }

    // Receives up to a trailer, or until the socket times out. Answers the number of packets.
    std::uint32_t receiveImage(MutableBytes image) {
        std::uint32_t packets = 0;
        for (;;) {
            if (unread_.empty() && (unread_ = socket_.receiveBatch()).empty()) {
                return packets;
            }
            const Bytes packet = unread_.front();
            unread_ = unread_.subspan(1);
            ++packets;
            const std::uint32_t id = packet[5] << 16 | packet[6] << 8 | packet[7];
            if (id == trailerId_) {
                return packets;
            }
            if (id != 0) {
                const Bytes data = packet.subspan(kStreamHeaderSize);
                std::memcpy(&image[std::size_t{id - 1} * dataPerPacket_], data.data(), data.size());
            }
        }
    }

private:
    test::TestCamera camera_;
    BareSocket socket_;
    const std::uint32_t dataPerPacket_;
    const std::uint32_t trailerId_;
    std::span<const Bytes> unread_;
};

} // namespace kelcam2::bench
