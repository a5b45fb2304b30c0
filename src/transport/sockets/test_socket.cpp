#include "transport/sockets/test_socket.h"

namespace kelcam2 {
namespace {

constexpr Endpoint kTestCamera{kLoopbackAddress, 3956};

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;
constexpr std::uint32_t kMono8 = 0x01080001;
constexpr std::uint16_t kImagePayload = 1;
constexpr std::uint64_t kTimestamp = 0x000043B2295B7E80;
constexpr std::chrono::microseconds kFramePeriod{33333};

// The payload adds up to 11,990,020 bytes, a little less than width times height.
constexpr std::uint32_t kLastPayloadId = 1338;
constexpr std::size_t kLastPayloadDatagramSize = 5160;

enum class Format : std::uint8_t { Leader = 1, Trailer = 2, Payload = 3 };

// Offsets within the datagrams.
constexpr std::size_t kBlockIdAt = 2;
constexpr std::size_t kFormatAndPacketIdAt = 4;
constexpr std::size_t kPayloadTypeAt = 10;
constexpr std::size_t kLeaderTimestampAt = 12;
constexpr std::size_t kLeaderPixelFormatAt = 20;
constexpr std::size_t kLeaderWidthAt = 24;
constexpr std::size_t kLeaderHeightAt = 28;
constexpr std::size_t kTrailerHeightAt = 12;

Bytes withHeader(MutableBytes packet, Format format, std::uint16_t blockId, std::uint32_t packetId) {
    writeBig<std::uint16_t>(packet, kBlockIdAt, blockId);
    writeBig<std::uint32_t>(packet, kFormatAndPacketIdAt,
                            static_cast<std::uint32_t>(format) << 24 | packetId);
    return packet;
}

} // namespace

TestSocket::TestSocket(Endpoint remote, std::int32_t receiveBufferSize)
    : BerkeleySocket(remote, receiveBufferSize) {
    writeBig<std::uint16_t>(leader_, kPayloadTypeAt, kImagePayload);
    writeBig<std::uint64_t>(leader_, kLeaderTimestampAt, kTimestamp);
    writeBig<std::uint32_t>(leader_, kLeaderPixelFormatAt, kMono8);
    writeBig<std::uint32_t>(leader_, kLeaderWidthAt, kWidth);
    writeBig<std::uint32_t>(leader_, kLeaderHeightAt, kHeight);
    writeBig<std::uint16_t>(trailer_, kPayloadTypeAt, kImagePayload);
    writeBig<std::uint32_t>(trailer_, kTrailerHeightAt, kHeight);
}

EvisionStatus TestSocket::sendBroadcast(Ipv4 /*destination*/, Bytes bytes) {
    return sendTo(kTestCamera, bytes) == platform::SendResult::Sent ? EV_OK : EV_ERR_UNSPECIFIED;
}

EvisionStatus TestSocket::recv(std::chrono::milliseconds /*timeout*/, Datagram& datagram) {
    const std::uint32_t packetId = packetId_++;
    datagram.sender = remote();
    if (packetId == 0) {
        datagram.bytes = withHeader(leader_, Format::Leader, blockId_, packetId);
    } else if (packetId <= kLastPayloadId) {
        datagram.bytes = withHeader(payload_, Format::Payload, blockId_, packetId)
                             .first(packetId < kLastPayloadId ? kDatagramSize : kLastPayloadDatagramSize);
    } else {
        datagram.bytes = withHeader(trailer_, Format::Trailer, blockId_, packetId);
        waitForEndOfFrame();
        packetId_ = 0;
        ++blockId_;
    }
    return EV_OK;
}

void TestSocket::waitForEndOfFrame() {
    const auto left = blockStart_ + kFramePeriod - platform::SteadyClock::now();
    if (left.count() > 0) {
        platform::sleepMicroseconds(std::chrono::ceil<std::chrono::microseconds>(left).count());
    }
    blockStart_ = platform::SteadyClock::now();
}

} // namespace kelcam2
