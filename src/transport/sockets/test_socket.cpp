#include "transport/sockets/test_socket.h"

namespace kelcam2 {
namespace {

constexpr Endpoint kTestCamera{kLoopbackAddress, kGvcpPort};

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;
constexpr std::uint32_t kMono8 = 0x01080001;
constexpr auto kImagePayload = static_cast<std::uint16_t>(PayloadType::Image);
constexpr std::uint64_t kTimestamp = 0x000043B2295B7E80;
constexpr std::chrono::microseconds kFramePeriod{33333};

// The payload adds up to 11,990,020 bytes, a little less than width times height.
constexpr std::uint32_t kLastPayloadId = 1338;
constexpr std::size_t kLastPayloadDatagramSize = 5160;

Bytes withHeader(MutableBytes packet, PacketFormat format, std::uint16_t blockId, std::uint32_t packetId) {
    writeBig<std::uint16_t>(packet, gvsp::kBlockIdOffset, blockId);
    // The format takes the place of the packet id's highest byte.
    writeBig<std::uint32_t>(packet, gvsp::kFormatOffset, packetId);
    packet[gvsp::kFormatOffset] = static_cast<std::uint8_t>(format);
    return packet;
}

} // namespace

TestSocket::TestSocket(Endpoint remote, std::int32_t receiveBufferSize)
    : BerkeleySocket(remote, receiveBufferSize) {
    const MutableBytes leader = MutableBytes(leader_).subspan(gvsp::kStandardHeaderSize);
    writeBig<std::uint16_t>(leader, gvsp::kPayloadTypeOffset, kImagePayload);
    writeBig<std::uint64_t>(leader, gvsp::kTimestampOffset, kTimestamp);
    writeBig<std::uint32_t>(leader, gvsp::kPixelFormatOffset, kMono8);
    writeBig<std::uint32_t>(leader, gvsp::kSizeXOffset, kWidth);
    writeBig<std::uint32_t>(leader, gvsp::kSizeYOffset, kHeight);

    const MutableBytes trailer = MutableBytes(trailer_).subspan(gvsp::kStandardHeaderSize);
    writeBig<std::uint16_t>(trailer, gvsp::kPayloadTypeOffset, kImagePayload);
    writeBig<std::uint32_t>(trailer, gvsp::kTrailerWordsOffset, kHeight);
}

EvisionStatus TestSocket::sendBroadcast(Ipv4 /*destination*/, Bytes bytes) {
    return sendTo(kTestCamera, bytes) == platform::SendResult::Sent ? EV_OK : EV_ERR_UNSPECIFIED;
}

EvisionStatus TestSocket::recv(std::chrono::milliseconds /*timeout*/, Datagram& datagram) {
    const std::uint32_t packetId = packetId_++;
    datagram.sender = remote();
    if (packetId == gvsp::kLeaderPacketId) {
        datagram.bytes = withHeader(leader_, PacketFormat::Leader, blockId_, packetId);
    } else if (packetId <= kLastPayloadId) {
        datagram.bytes = withHeader(payload_, PacketFormat::Payload, blockId_, packetId)
                             .first(packetId < kLastPayloadId ? kDatagramSize : kLastPayloadDatagramSize);
    } else {
        datagram.bytes = withHeader(trailer_, PacketFormat::Trailer, blockId_, packetId);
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
