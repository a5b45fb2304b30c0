#include "transport/gvsp/driver_image_info.h"

#include <limits>

namespace kelcam2 {

namespace {

// Where the driver copies each kind of leader, as it came off the wire.
constexpr std::size_t kImageLeader = 16;
constexpr std::size_t kChunkLeader = 88;
constexpr std::size_t kExtendedChunkLeader = 2716;

// The fields of its trailer copies, in network order too.
constexpr std::size_t kImageSizeY = 184;
constexpr std::size_t kChunkPayloadLength = 212;
constexpr std::size_t kExtendedChunkPayloadLength = 2764;
constexpr std::size_t kExtendedChunkSizeY = 2768;
constexpr std::size_t kChunkLayoutId = 2772;

std::uint64_t readTimestamp(Bytes record, PayloadType type) {
    switch (type) {
    case PayloadType::Image:
        return readBig<std::uint64_t>(record, kImageLeader + gvsp::kTimestampOffset);
    case PayloadType::ChunkData:
        return readBig<std::uint64_t>(record, kChunkLeader + gvsp::kTimestampOffset);
    case PayloadType::ExtendedChunk:
        return readBig<std::uint64_t>(record, kExtendedChunkLeader + gvsp::kTimestampOffset);
    default:
        return std::numeric_limits<std::uint64_t>::max();
    }
}

} // namespace

GvspLeaderInfo DriverImageInfo::leader() const {
    const PayloadType type{get(Field::PayloadType)};
    const std::size_t copy = type == PayloadType::ExtendedChunk ? kExtendedChunkLeader : kImageLeader;

    GvspLeaderInfo info = readImageGeometry(Bytes(bytes).subspan(copy));
    info.timestamp = readTimestamp(bytes, type);
    info.payloadType = type;
    info.fieldInfo = readBig<std::uint16_t>(bytes, kExtendedChunkLeader + gvsp::kFieldInfoOffset);
    info.valid = get(Field::LeaderValid) == 1;
    return info;
}

GvspTrailerInfo DriverImageInfo::trailer() const {
    const PayloadType type{get(Field::PayloadType)};
    const bool extended = type == PayloadType::ExtendedChunk;
    return {
        .sizeY = readBig<std::uint32_t>(bytes, extended ? kExtendedChunkSizeY : kImageSizeY),
        .payloadType = type,
        .chunkPayloadLength =
            readBig<std::uint32_t>(bytes, extended ? kExtendedChunkPayloadLength : kChunkPayloadLength),
        .chunkLayoutId = readBig<std::uint32_t>(bytes, kChunkLayoutId),
        .valid = get(Field::TrailerValid) == 1,
    };
}

} // namespace kelcam2
