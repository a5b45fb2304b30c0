#include "support/drivers/image_assembly.h"

#include <algorithm>
#include <cstring>

namespace kelcam2::test {
namespace {

constexpr std::uint8_t kLeader = 1;
constexpr std::uint8_t kTrailer = 2;
constexpr std::uint8_t kLongIds = 0x80;

// Offsets within the record.
constexpr std::size_t kLeaderValid = 0;
constexpr std::size_t kTrailerValid = 4;
constexpr std::size_t kPayloadType = 252;
constexpr std::size_t kBlockId = 256;
constexpr std::size_t kBytesPerPacket = 260;
constexpr std::size_t kSizeFilled = 264;
constexpr std::size_t kMissingPackets = 268;
constexpr std::size_t kResendRequests = 276;
constexpr std::size_t kResentPackets = 280;
constexpr std::size_t kStatus = 2704;

constexpr std::uint32_t kBufferTooSmall = 1;

// Where the record keeps the leader and the trailer of each payload type.
struct Copies {
    std::uint32_t payloadType;
    std::size_t leaderAt, leaderSize, trailerAt, trailerSize;
};
constexpr Copies kCopies[] = {
    {1, 16, 36, 180, 8}, {0x4001, 16, 36, 180, 8}, {4, 88, 12, 208, 8}, {5, 2716, 36, 2760, 16}};

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (const std::uint8_t byte : bytes.subspan(offset, size)) {
        value = value << 8 | byte;
    }
    return value;
}

} // namespace

std::optional<StreamPacket> StreamPacket::parse(std::span<const std::uint8_t> datagram) {
    const bool longIds = datagram.size() > 4 && (datagram[4] & kLongIds) != 0;
    const std::size_t headerSize = longIds ? 20 : 8;
    if (datagram.size() < headerSize || datagram[0] >= 0x80 || (!longIds && bigEndian(datagram, 2, 2) == 0)) {
        return std::nullopt;
    }
    return StreamPacket{.blockId = static_cast<std::uint16_t>(bigEndian(datagram, longIds ? 14 : 2, 2)),
                        .format = static_cast<std::uint8_t>(datagram[4] & ~kLongIds),
                        .packetId = longIds ? bigEndian(datagram, 16, 4) : bigEndian(datagram, 5, 3),
                        .data = datagram.subspan(headerSize)};
}

ImageAssembly::ImageAssembly(std::uint16_t blockId, std::span<std::uint8_t> memory,
                             std::uint32_t bytesPerPacket)
    : blockId_(blockId), memory_(memory), bytesPerPacket_(bytesPerPacket) {}

void ImageAssembly::put(std::size_t offset, std::uint32_t value) {
    std::memcpy(&record_[offset], &value, sizeof value);
}

void ImageAssembly::copyPacket(const StreamPacket& packet, bool isLeader) {
    const std::uint32_t payloadType = packet.data.size() >= 4 ? bigEndian(packet.data, 2, 2) : 0;
    put(kPayloadType, payloadType);
    put(isLeader ? kLeaderValid : kTrailerValid, 1);
    for (const Copies& copies : kCopies) {
        if (copies.payloadType == payloadType) {
            const std::size_t size =
                std::min(packet.data.size(), isLeader ? copies.leaderSize : copies.trailerSize);
            std::memcpy(&record_[isLeader ? copies.leaderAt : copies.trailerAt], packet.data.data(), size);
        }
    }
}

void ImageAssembly::add(const StreamPacket& packet) {
    if (!received_.insert(packet.packetId).second) {
        return;
    }
    if (packet.format == kLeader || packet.format == kTrailer) {
        copyPacket(packet, packet.format == kLeader);
        if (packet.format == kTrailer) {
            trailerId_ = packet.packetId;
        }
        return;
    }
    const std::size_t offset = std::min(std::size_t{packet.packetId - 1} * bytesPerPacket_, memory_.size());
    const std::size_t size = std::min(packet.data.size(), memory_.size() - offset);
    std::memcpy(memory_.data() + offset, packet.data.data(), size);
    filled_ += static_cast<std::uint32_t>(size);
    overflowed_ = overflowed_ || size < packet.data.size();
}

const ImageAssembly::Record& ImageAssembly::finish(const DriverBehaviour& faults) {
    const std::uint32_t lastId = std::max(trailerId_.value_or(*received_.rbegin() + 1), *received_.rbegin());
    put(kBlockId, blockId_);
    put(kBytesPerPacket, bytesPerPacket_);
    put(kSizeFilled, filled_ + faults.extraFilledSize);
    put(kMissingPackets, lastId + 1 - static_cast<std::uint32_t>(received_.size()) + faults.missingPackets);
    put(kResendRequests, faults.resendRequests);
    put(kResentPackets, faults.resendRequests);
    put(kStatus, (overflowed_ ? kBufferTooSmall : 0) + faults.imageStatus);
    return record_;
}

} // namespace kelcam2::test
