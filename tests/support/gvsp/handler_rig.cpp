#include "support/gvsp/handler_rig.h"

#include <algorithm>
#include <utility>

namespace kelcam2::test {

namespace {

constexpr std::size_t kGuardSize = 64;
constexpr std::uint8_t kGuardByte = 0xA5;

void requeue(EvisionBlock& buffer) {
    buffer.resetForAcquisition();
    buffer.setState(BufferState::Queued);
}

} // namespace

std::ostream& operator<<(std::ostream& out, const DeliveredBlock& block) {
    return out << "block " << block.blockId << " with status " << static_cast<std::uint32_t>(block.status);
}

std::ostream& operator<<(std::ostream& out, const RecordedRequest& request) {
    return out << "block " << request.blockId << " packets " << request.first << " to " << request.last;
}

HandlerRig::HandlerRig(RigOptions options)
    : options_(std::move(options)),
      handler_([this](std::uint32_t index) { onDelivered(index); }, options_.hostTimeoutMs) {
    std::vector<EvisionBlock*> list;
    for (const std::uint32_t size : options_.bufferSizes) {
        ByteVector& memory = memory_.emplace_back(size + 2 * kGuardSize, kGuardByte);
        EvisionBlock& buffer = buffers_.emplace_back(memory.data() + kGuardSize, size);
        buffer.setBufferIndex(static_cast<std::uint32_t>(list.size()));
        buffer.setPacketPayloadSize(layout().datagramSize());
        list.push_back(&buffer);
    }
    handler_.setBuffers(list);
    handler_.setContext({.channel = kChannel, .sender = this, .makerCamera = true});
}

std::size_t HandlerRig::buffersIn(BufferState state) const {
    return std::ranges::count(buffers_, state, &EvisionBlock::getState);
}

void HandlerRig::requeueDelivered() {
    for (EvisionBlock& buffer : buffers_) {
        if (buffer.getState() == BufferState::Delivered) {
            requeue(buffer);
        }
    }
}

void HandlerRig::send(std::uint64_t blockId, const std::vector<std::uint32_t>& packetIds) {
    for (const std::uint32_t id : packetIds) {
        send(packet(blockId, id));
    }
}

void HandlerRig::sendBlock(std::uint64_t blockId, const std::vector<std::uint32_t>& lost) {
    for (std::uint32_t id = 0; id <= layout().trailerId(); ++id) {
        if (std::ranges::find(lost, id) == lost.end()) {
            send(packet(blockId, id));
        }
    }
}

std::vector<DeliveredBlock> HandlerRig::takeDelivered() {
    const std::lock_guard lock(mutex_);
    return std::exchange(delivered_, {});
}

std::vector<RecordedRequest> HandlerRig::takeRequests() {
    const std::lock_guard lock(mutex_);
    return std::exchange(requests_, {});
}

std::string HandlerRig::violation() {
    const auto isIntact = [](Bytes guard) { return std::ranges::count(guard, kGuardByte) == kGuardSize; };
    for (const Bytes memory : memory_) {
        if (!isIntact(memory.first(kGuardSize)) || !isIntact(memory.last(kGuardSize))) {
            return "written outside a buffer";
        }
    }
    const std::lock_guard lock(mutex_);
    return violation_;
}

void HandlerRig::sendPacketResend(std::uint32_t channel, std::uint64_t blockId, std::uint32_t first,
                                  std::uint32_t last, bool extendedIds) {
    const std::lock_guard lock(mutex_);
    require(channel == kChannel && extendedIds == layout().extendedIds && blockId != 0 && first <= last,
            "a senseless request", blockId);
    requests_.push_back({blockId, first, last});
}

void HandlerRig::onDelivered(std::uint32_t bufferIndex) {
    const std::lock_guard lock(mutex_);
    EvisionBlock& delivered = buffer(bufferIndex);
    const std::uint64_t id = delivered.getBlockId();
    const CompletionStatus status = delivered.getCompletionStatus();
    require(delivered.getState() == BufferState::Delivered, "delivered in another state", id);
    require(status != CompletionStatus::Undecided, "delivered without a status", id);
    require(delivered.getSizeFilled() <= delivered.memory().size(), "filled beyond the buffer", id);
    require(status != CompletionStatus::Complete || holdsExactImage(delivered), "damaged but complete", id);
    delivered_.push_back({id, status});
    if (options_.requeueAtOnce) {
        requeue(delivered);
    }
}

bool HandlerRig::holdsExactImage(const EvisionBlock& buffer) const {
    const std::uint64_t id = buffer.getBlockId();
    const std::size_t size = buffer.getSizeFilled();
    const bool fitsLayout = buffer.getTimestamp() == imageTimestamp(id) && size == layout().imageSize;
    if (!buffer.isLeaderValid() || !buffer.isTrailerValid() || !(fitsLayout || options_.forgedPackets)) {
        return false;
    }
    for (std::size_t offset = 0; offset < std::min(size, buffer.memory().size()); ++offset) {
        if (buffer.memory()[offset] != imageByte(id, offset)) {
            return false;
        }
    }
    return true;
}

void HandlerRig::require(bool holds, const char* what, std::uint64_t blockId) {
    if (!holds && violation_.empty()) {
        violation_ = std::string(what) + ": block " + std::to_string(blockId);
    }
}

} // namespace kelcam2::test
