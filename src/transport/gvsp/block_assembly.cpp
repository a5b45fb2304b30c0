#include "transport/gvsp/block_assembly.h"

#include <cstring>

namespace kelcam2 {

namespace {

// The leader, the trailer and a last payload packet that is not full.
constexpr std::size_t kPacketsBesideTheFullOnes = 3;

// Zero when the packet size leaves no room for data.
std::uint32_t dataBytesPerPacket(const EvisionBlock& buffer, bool extendedIds) {
    const std::uint32_t header = extendedIds ? gvsp::kExtendedHeaderSize : gvsp::kStandardHeaderSize;
    return std::max(buffer.getPacketPayloadSize(), header) - header;
}

// Fetches the place of a packet to come, since the lock would otherwise wait for every cache miss of its
// copy. Small packets follow each other faster than memory answers, so theirs lies several packets ahead.
// GCC drops the call unless it is inlined.
[[gnu::always_inline]] inline void prefetchAhead(MutableBytes memory, std::size_t offset,
                                                 std::size_t length) {
    constexpr std::size_t kCacheLine = 64;
    constexpr std::size_t kShortestLead = 4096;
    const std::size_t begin = offset + std::max(length, kShortestLead);
    const std::size_t end = std::min(begin + length, memory.size());
    for (std::size_t at = begin; at < end; at += kCacheLine) {
        __builtin_prefetch(memory.data() + at, 1);
    }
}

} // namespace

BlockAssembly::BlockAssembly(BufferLease lease, std::uint64_t blockId, bool extendedIds)
    : lease_(std::move(lease)),
      memory_(lease_.buffer().memory()),
      dataBytesPerPacket_(dataBytesPerPacket(lease_.buffer(), extendedIds)),
      status_{.extendedIds = extendedIds, .blockId = blockId},
      received_(kPacketsBesideTheFullOnes +
                (dataBytesPerPacket_ == 0 ? 0 : memory_.size() / dataBytesPerPacket_)) {}

StoreResult BlockAssembly::store(const GvspPacket& packet) {
    if (contradictsTrailer(packet)) [[unlikely]] {
        giveUpBlock();
        return StoreResult::Misfit;
    }

    StoreResult result = StoreResult::Whole;
    if (packet.format == PacketFormat::Payload) [[likely]] {
        result = storePayload(packet);
    } else if (packet.format == PacketFormat::Leader) {
        result = storeLeader(packet);
    } else if (packet.format == PacketFormat::Trailer) {
        result = storeTrailer(packet);
    } else {
        damaged_ = true; // it takes the place of a packet whose data the block needs
    }
    damaged_ = damaged_ || result != StoreResult::Whole;
    addReceivedPacket(packet.packetId);

    // No id is recorded twice or lies beyond the trailer, so the count tells that all are there.
    if (receivedCount_ > trailerId_ && isFilling()) {
        const bool whole = !damaged_ && firstShortId_ >= trailerId_ - 1;
        status_.completion = whole ? CompletionStatus::Complete : CompletionStatus::Incomplete;
    }
    return result;
}

void BlockAssembly::giveUpBlock() {
    if (isFilling()) {
        status_.completion = CompletionStatus::Incomplete;
    }
}

EvisionBlock* BlockAssembly::handOver(bool makerCamera) {
    if (!lease_.isHeld()) {
        return nullptr;
    }
    EvisionBlock& buffer = lease_.buffer();
    buffer.status() = status_;
    buffer.setMakerCamera(makerCamera);
    return lease_.release(BufferState::Delivered) ? &buffer : nullptr;
}

bool BlockAssembly::contradictsTrailer(const GvspPacket& packet) const {
    if (packet.format == PacketFormat::Trailer) {
        return status_.trailerValid || packet.packetId < highestId_;
    }
    return packet.packetId > trailerId_;
}

StoreResult BlockAssembly::storeLeader(const GvspPacket& packet) {
    status_.leader = parseGvspLeader(packet.payload).value_or(GvspLeaderInfo{});
    status_.leaderValid = true;
    if (!status_.trailerValid) {
        status_.payloadType = status_.leader.payloadType;
    }
    return status_.leader.valid ? StoreResult::Whole : StoreResult::UnknownPayloadType;
}

StoreResult BlockAssembly::storeTrailer(const GvspPacket& packet) {
    status_.trailer = parseGvspTrailer(packet.payload).value_or(GvspTrailerInfo{});
    status_.trailerValid = true;
    trailerId_ = packet.packetId;
    if (!status_.leaderValid) {
        status_.payloadType = status_.trailer.payloadType;
    }
    return status_.trailer.valid ? StoreResult::Whole : StoreResult::UnknownPayloadType;
}

StoreResult BlockAssembly::storePayload(const GvspPacket& packet) {
    const std::uint32_t id = packet.packetId;
    const std::uint64_t offset = std::uint64_t{dataBytesPerPacket_} * (id - 1);
    std::size_t length = packet.payload.size();
    StoreResult result = StoreResult::Whole;

    if (length > dataBytesPerPacket_) [[unlikely]] {
        length = dataBytesPerPacket_;
        result = StoreResult::Misfit;
    } else if (length < dataBytesPerPacket_) {
        firstShortId_ = std::min(firstShortId_, id);
    }
    if (offset + length > memory_.size()) [[unlikely]] {
        length = offset < memory_.size() ? memory_.size() - offset : 0;
        status_.completion = CompletionStatus::BufferTooSmall;
        result = StoreResult::BufferTooSmall;
    }
    if (length != 0 && lease_.isHeld()) {
        std::memcpy(memory_.data() + offset, packet.payload.data(), length);
        prefetchAhead(memory_, offset, length);
    }

    const bool overflowed = status_.completion == CompletionStatus::BufferTooSmall;
    status_.sizeFilled =
        static_cast<std::uint32_t>(overflowed ? memory_.size() : status_.sizeFilled + length);
    highestPayloadId_[id % 2] = std::max(highestPayloadId_[id % 2], id);
    return result;
}

void BlockAssembly::addReceivedPacket(std::uint32_t packetId) {
    highestId_ = std::max(highestId_, packetId);
    ++receivedCount_;
    if (received_.canHold(packetId)) [[likely]] {
        received_.insert(packetId);
    } else if (packetId != trailerId_) {
        giveUpBlock(); // it lies beyond the buffer, and its duplicates could not be told
    }
}

PacketRange BlockAssembly::gapFrom(std::uint32_t first) const {
    const std::uint32_t next = received_.firstPresent(first, trailerId_);
    return {first, next == gvsp::kEndOfBlock ? next : next - 1};
}

} // namespace kelcam2
