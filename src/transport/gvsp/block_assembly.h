// One block on its way into its buffer. It is complete only when its leader, its trailer and every packet
// between them were stored, and those packets cover the data without a hole or an overlap.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "transport/gvsp/buffer_lease.h"
#include "transport/gvsp/packet_format.h"
#include "transport/gvsp/packet_set.h"

namespace kelcam2 {

// Both ends are included.
struct PacketRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

enum class StoreResult {
    Whole,
    UnknownPayloadType,
    BufferTooSmall,
    Misfit, // too long for its place, or at odds with the trailer
};

class BlockAssembly {
public:
    BlockAssembly(BufferLease lease, std::uint64_t blockId, bool extendedIds);

    // Takes a packet that fits its format and is no duplicate.
    StoreResult store(const GvspPacket& packet);
    void giveUpBlock();

    // Writes the buffer's record and makes the buffer Delivered. Null when it was taken away meanwhile.
    EvisionBlock* handOver(bool makerCamera);

    std::uint64_t blockId() const { return status_.blockId; }
    bool extendedIds() const { return status_.extendedIds; }
    bool isFilling() const { return status_.completion == CompletionStatus::Undecided; }
    bool isComplete() const { return status_.completion == CompletionStatus::Complete; }
    bool hasBegunButNotEnded() const { return receivedCount_ != 0 && !status_.trailerValid; }
    platform::SteadyClock::time_point startTime() const { return startTime_; }

    bool isReceived(std::uint32_t packetId) const {
        return received_.contains(packetId) || (status_.trailerValid && packetId == trailerId_);
    }

    // A packet below this id is overdue; 0 until that can be said of any. A camera with two links sends
    // even and odd packets on different ones, so both kinds must have got further.
    std::uint32_t overdueBelow() const { return std::min(highestPayloadId_[0], highestPayloadId_[1]); }

    // The first run of missing packets that begins at `from` or later and below `end`. While the trailer
    // is missing, the last run ends with gvsp::kEndOfBlock.
    std::optional<PacketRange> findGap(std::uint32_t from, std::uint32_t end) const {
        end = std::min(end, trailerId_);
        const std::uint32_t first = received_.firstAbsent(from, end);
        return first < end ? std::optional(gapFrom(first)) : std::nullopt;
    }

private:
    StoreResult storeLeader(const GvspPacket& packet);
    StoreResult storeTrailer(const GvspPacket& packet);
    StoreResult storePayload(const GvspPacket& packet);
    bool contradictsTrailer(const GvspPacket& packet) const;
    void addReceivedPacket(std::uint32_t packetId);
    PacketRange gapFrom(std::uint32_t first) const;

    BufferLease lease_;
    const MutableBytes memory_;
    const std::uint32_t dataBytesPerPacket_;
    const platform::SteadyClock::time_point startTime_ = platform::SteadyClock::now();

    // The buffer's own record is not touched before the hand-over, so a requeued buffer shows nothing of
    // this block, and nothing of an earlier block can get into this one.
    BlockStatus status_;

    PacketSet received_; // sized by the buffer, never by an id from the wire
    std::uint32_t receivedCount_ = 0;
    std::uint32_t highestId_ = 0;
    std::array<std::uint32_t, 2> highestPayloadId_{}; // even, odd
    std::uint32_t trailerId_ = gvsp::kEndOfBlock;
    std::uint32_t firstShortId_ = gvsp::kEndOfBlock; // only the last payload packet may be short
    bool damaged_ = false;                           // goes on collecting data, but cannot be complete
};

} // namespace kelcam2
