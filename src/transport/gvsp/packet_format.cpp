#include "transport/gvsp/packet_format.h"

namespace kelcam2 {

using namespace gvsp;

namespace {

std::optional<PayloadType> readPayloadType(Bytes payload) {
    if (payload.size() < kPayloadTypeOffset + sizeof(std::uint16_t)) {
        return std::nullopt;
    }
    return PayloadType{readBig<std::uint16_t>(payload, kPayloadTypeOffset)};
}

bool isKnown(PayloadType type) {
    return type == PayloadType::Image || type == PayloadType::ChunkData ||
           type == PayloadType::ExtendedChunk || type == PayloadType::ImageWithChunks;
}

} // namespace

GvspLeaderInfo readImageGeometry(Bytes leader) {
    return {
        .sizeX = readBig<std::uint32_t>(leader, kSizeXOffset),
        .sizeY = readBig<std::uint32_t>(leader, kSizeYOffset),
        .offsetX = readBig<std::uint32_t>(leader, kOffsetXOffset),
        .offsetY = readBig<std::uint32_t>(leader, kOffsetYOffset),
        .paddingX = readBig<std::uint16_t>(leader, kPaddingXOffset),
        .paddingY = readBig<std::uint16_t>(leader, kPaddingYOffset),
        .pixelFormat = readBig<std::uint32_t>(leader, kPixelFormatOffset),
    };
}

std::optional<GvspLeaderInfo> parseGvspLeader(Bytes payload) {
    const auto type = readPayloadType(payload);
    if (!type) {
        return std::nullopt;
    }
    if (!isKnown(*type)) {
        return GvspLeaderInfo{.payloadType = *type};
    }
    const bool hasImage = *type != PayloadType::ChunkData;
    if (payload.size() < (hasImage ? kImageLeaderSize : kChunkLeaderSize)) {
        return std::nullopt;
    }

    GvspLeaderInfo leader = hasImage ? readImageGeometry(payload) : GvspLeaderInfo{};
    leader.timestamp = readBig<std::uint64_t>(payload, kTimestampOffset);
    leader.payloadType = *type;
    if (*type == PayloadType::ExtendedChunk) {
        leader.fieldInfo = static_cast<std::uint8_t>(readBig<std::uint16_t>(payload, kFieldInfoOffset));
    }
    leader.valid = true;
    return leader;
}

std::optional<GvspTrailerInfo> parseGvspTrailer(Bytes payload) {
    const auto type = readPayloadType(payload);
    if (!type) {
        return std::nullopt;
    }
    if (!isKnown(*type)) {
        return GvspTrailerInfo{.payloadType = *type};
    }
    const bool isLong = *type == PayloadType::ExtendedChunk || *type == PayloadType::ImageWithChunks;
    if (payload.size() < (isLong ? kLongTrailerSize : kShortTrailerSize)) {
        return std::nullopt;
    }

    const auto word = [payload](std::size_t index) {
        return readBig<std::uint32_t>(payload, kTrailerWordsOffset + index * sizeof(std::uint32_t));
    };
    const bool beginsWithHeight = *type == PayloadType::Image || *type == PayloadType::ImageWithChunks;
    GvspTrailerInfo trailer{.payloadType = *type, .valid = true};
    (beginsWithHeight ? trailer.sizeY : trailer.chunkPayloadLength) = word(0);
    if (isLong) {
        (beginsWithHeight ? trailer.chunkPayloadLength : trailer.sizeY) = word(1);
        trailer.chunkLayoutId = word(2);
    }
    return trailer;
}

} // namespace kelcam2
