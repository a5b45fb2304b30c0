#include "transport/gvsp/block.h"

#include <limits>

#include "settings/settings.h"

namespace kelcam2 {

namespace {

using Field = DriverImageInfo::Field;

constexpr std::int64_t kNotCounted = -1;

} // namespace

EvisionBlock::EvisionBlock(std::uint8_t* memory, std::uint32_t size) : memory_(memory, size) {
    reset();
}

void EvisionBlock::reset() {
    const std::uint32_t timeout = driverInfo_.get(Field::Timeout);
    const std::uint32_t dataBytesPerPacket = driverInfo_.get(Field::DataBytesPerPacket);
    driverInfo_ = {};
    driverInfo_.set(Field::Timeout, timeout);
    driverInfo_.set(Field::DataBytesPerPacket, dataBytesPerPacket);
    driverInfo_.set(Field::CompletionStatus, static_cast<std::uint32_t>(CompletionStatus::Undecided));
    status_ = {};
}

void EvisionBlock::resetForAcquisition() {
    reset();
    driverInfo_.set(Field::Timeout, settings.resendHostTimeout);
}

void EvisionBlock::setPacketPayloadSize(std::uint32_t bytes) {
    if (olderDriverMode_) {
        driverInfo_.set(Field::DataBytesPerPacket, bytes);
    } else {
        packetPayloadSize_ = bytes;
    }
}

void EvisionBlock::setDriverTimeout(std::uint32_t ms) {
    if (olderDriverMode_) {
        driverInfo_.set(Field::Timeout, ms);
    }
}

bool EvisionBlock::isLeaderValid() const {
    return olderDriverMode_ ? driverInfo_.get(Field::LeaderValid) == 1 : status_.leaderValid;
}

bool EvisionBlock::isTrailerValid() const {
    return olderDriverMode_ ? driverInfo_.get(Field::TrailerValid) == 1 : status_.trailerValid;
}

GvspLeaderInfo EvisionBlock::getLeader() const {
    return olderDriverMode_ ? driverInfo_.leader() : status_.leader;
}

GvspTrailerInfo EvisionBlock::getTrailer() const {
    return olderDriverMode_ ? driverInfo_.trailer() : status_.trailer;
}

PayloadType EvisionBlock::getPayloadType() const {
    return olderDriverMode_ ? PayloadType{driverInfo_.get(Field::PayloadType)} : status_.payloadType;
}

CompletionStatus EvisionBlock::getCompletionStatus() const {
    return olderDriverMode_ ? CompletionStatus{driverInfo_.get(Field::CompletionStatus)} : status_.completion;
}

std::uint32_t EvisionBlock::getSizeFilled() const {
    return olderDriverMode_ ? driverInfo_.get(Field::SizeFilled) : status_.sizeFilled;
}

std::uint64_t EvisionBlock::getBlockId() const {
    return olderDriverMode_ ? driverInfo_.get(Field::BlockId) : status_.blockId;
}

std::uint64_t EvisionBlock::getFrameIdMax() const {
    const bool extended = !olderDriverMode_ && status_.extendedIds;
    return extended ? std::numeric_limits<std::uint64_t>::max() : gvsp::kLastStandardBlockId;
}

std::int64_t EvisionBlock::getResendRequestCount() const {
    return driverCount(Field::ResendRequests);
}

std::int64_t EvisionBlock::getResendReceivedCount() const {
    return driverCount(Field::ResentPackets);
}

std::int64_t EvisionBlock::driverCount(Field field) const {
    return olderDriverMode_ ? driverInfo_.get(field) : kNotCounted;
}

} // namespace kelcam2
