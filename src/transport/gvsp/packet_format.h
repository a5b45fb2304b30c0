// The stream protocol on the wire: the two packet headers, and the leaders and trailers of the payload
// types that the library understands. Every field is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "transport/bytes.h"

namespace kelcam2 {

namespace gvsp {

inline constexpr std::uint32_t kIpAndUdpHeaderSize = 28;
inline constexpr std::uint32_t kStandardHeaderSize = 8;
inline constexpr std::uint32_t kExtendedHeaderSize = 20;

// Both headers.
inline constexpr std::size_t kStatusOffset = 0;
inline constexpr std::size_t kFormatOffset = 4;
inline constexpr std::uint8_t kExtendedIdBit = 0x80;
inline constexpr std::uint8_t kReservedFormatBits = 0x70;
inline constexpr std::uint8_t kFormatBits = 0x0F;
inline constexpr std::uint16_t kReservedStatusBits = 0x7000;

// The standard header. Its packet id is the low 24 bits of the word that begins with the format byte.
inline constexpr std::size_t kBlockIdOffset = 2;
inline constexpr std::uint32_t kPacketIdBits = 0x00FFFFFF;
inline constexpr std::uint64_t kLastStandardBlockId = 0xFFFF;

// The extended header.
inline constexpr std::size_t kFlagsOffset = 2;
inline constexpr std::size_t kExtendedBlockIdOffset = 8;
inline constexpr std::size_t kExtendedPacketIdOffset = 16;
inline constexpr std::uint16_t kFlagResent = 0x0001;
inline constexpr std::uint16_t kFlagPreviousBlockDropped = 0x0002;
inline constexpr std::uint16_t kFlagRangeError = 0x0004;

inline constexpr std::uint64_t kTestBlockId = 0;
inline constexpr std::uint32_t kLeaderPacketId = 0;
// As the last id of a resend request: up to the trailer, whichever id that has.
inline constexpr std::uint32_t kEndOfBlock = 0xFFFFFFFF;

// Leaders and trailers, from the end of the header.
inline constexpr std::size_t kFieldInfoOffset = 0;
inline constexpr std::size_t kPayloadTypeOffset = 2;
inline constexpr std::size_t kTimestampOffset = 4;
inline constexpr std::size_t kPixelFormatOffset = 12;
inline constexpr std::size_t kSizeXOffset = 16;
inline constexpr std::size_t kSizeYOffset = 20;
inline constexpr std::size_t kOffsetXOffset = 24;
inline constexpr std::size_t kOffsetYOffset = 28;
inline constexpr std::size_t kPaddingXOffset = 32;
inline constexpr std::size_t kPaddingYOffset = 34;
inline constexpr std::size_t kImageLeaderSize = 36;
inline constexpr std::size_t kChunkLeaderSize = 12;

// A trailer has one or three words here; their meaning depends on the payload type.
inline constexpr std::size_t kTrailerWordsOffset = 4;
inline constexpr std::size_t kShortTrailerSize = 8;
inline constexpr std::size_t kLongTrailerSize = 16;

} // namespace gvsp

// The formats after Payload, up to LastDefined, are legal but carry nothing that the library stores.
enum class PacketFormat : std::uint8_t { Leader = 1, Trailer = 2, Payload = 3, LastDefined = 7 };

// A value from a camera need not be one of these.
enum class PayloadType : std::uint32_t {
    None = 0,
    Image = 1,
    ChunkData = 4,
    ExtendedChunk = 5,
    ImageWithChunks = 0x4001,
};

enum class PacketStatus : std::uint16_t {
    Success = 0x0000,
    Resend = 0x0100,
    FirstError = 0x8001,
    Unavailable = 0x800C,
    NotYetAvailable = 0x8010,
    AndPreviousRemoved = 0x8011,
    Removed = 0x8012,
    TemporarilyUnavailable = 0x8014,
    LastError = 0x8017,
    Error = 0x8FFF,
};

// A view of one datagram.
struct GvspPacket {
    Bytes payload; // what follows the header
    std::uint64_t blockId = 0;
    std::uint32_t packetId = 0;
    PacketStatus status = PacketStatus::Success;
    std::uint16_t flags = 0; // none with the standard header
    PacketFormat format = PacketFormat::Payload;
    bool extendedIds = false;
    bool wellFormed = false; // a defined format and no reserved bit

    std::uint32_t headerSize() const {
        return extendedIds ? gvsp::kExtendedHeaderSize : gvsp::kStandardHeaderSize;
    }
};

struct GvspLeaderInfo {
    std::uint64_t timestamp = 0;
    std::uint32_t sizeX = 0;
    std::uint32_t sizeY = 0;
    std::uint32_t offsetX = 0;
    std::uint32_t offsetY = 0;
    std::uint32_t paddingX = 0;
    std::uint32_t paddingY = 0;
    std::uint32_t pixelFormat = 0;
    PayloadType payloadType = PayloadType::None;
    std::uint16_t fieldInfo = 0;
    bool valid = false; // the payload type is a known one
};

struct GvspTrailerInfo {
    std::uint32_t sizeY = 0;
    PayloadType payloadType = PayloadType::None;
    std::uint32_t chunkPayloadLength = 0;
    std::uint32_t chunkLayoutId = 0;
    bool valid = false; // the payload type is a known one
};

// Nothing for a datagram that is shorter than its header. Inline because it runs for every packet.
inline std::optional<GvspPacket> parseGvspPacket(Bytes datagram) {
    using namespace gvsp;
    if (datagram.size() < kStandardHeaderSize) {
        return std::nullopt;
    }
    const std::uint8_t formatByte = datagram[kFormatOffset];
    const auto status = readBig<std::uint16_t>(datagram, kStatusOffset);

    GvspPacket packet;
    packet.status = PacketStatus{status};
    packet.format = static_cast<PacketFormat>(formatByte & kFormatBits);
    packet.extendedIds = (formatByte & kExtendedIdBit) != 0;
    packet.wellFormed = (formatByte & kReservedFormatBits) == 0 && (status & kReservedStatusBits) == 0 &&
                        packet.format >= PacketFormat::Leader && packet.format <= PacketFormat::LastDefined;
    if (!packet.extendedIds) {
        packet.blockId = readBig<std::uint16_t>(datagram, kBlockIdOffset);
        packet.packetId = readBig<std::uint32_t>(datagram, kFormatOffset) & kPacketIdBits;
    } else if (datagram.size() >= kExtendedHeaderSize) {
        packet.flags = readBig<std::uint16_t>(datagram, kFlagsOffset);
        packet.blockId = readBig<std::uint64_t>(datagram, kExtendedBlockIdOffset);
        packet.packetId = readBig<std::uint32_t>(datagram, kExtendedPacketIdOffset);
    } else {
        return std::nullopt;
    }
    packet.payload = datagram.subspan(packet.headerSize());
    return packet;
}

// Both take what follows the header, and give nothing when that is shorter than its fields.
std::optional<GvspLeaderInfo> parseGvspLeader(Bytes payload);
std::optional<GvspTrailerInfo> parseGvspTrailer(Bytes payload);

// The pixel format, sizes, offsets and paddings from the gvsp::kImageLeaderSize bytes of a leader.
GvspLeaderInfo readImageGeometry(Bytes leader);

} // namespace kelcam2
