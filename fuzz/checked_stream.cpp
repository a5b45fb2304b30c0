#include "checked_stream.h"

#include <algorithm>
#include <cstring>

#include "harness.h"

namespace kelcam2::fuzz {
namespace {

// Fills every buffer that the handler does not hold. It shows a stray write, and a hole in the next image.
constexpr std::uint8_t kBlank = 0xEE;

// No two ids this close to a third can pass for a jump.
constexpr std::int64_t kCloseBy = BlockWindow::kLongestGap / 2 - 1;

constexpr std::size_t kRequestsKept = 8;

bool isBlank(Bytes memory) {
    return memory.front() == kBlank && std::memcmp(memory.data(), memory.data() + 1, memory.size() - 1) == 0;
}

} // namespace

CheckedStream::CheckedStream(const test::RigOptions& options, std::uint32_t maxResends,
                             std::uint32_t retryThreshold)
    : rig_(options), states_(options.bufferSizes.size(), BufferState::Acquiring) {
    rig_.handler().setMaxResendsPerPacket(maxResends);
    rig_.handler().setResendRetryThreshold(retryThreshold);
    checkBuffers();
    send(rig_.packet(1, 0)); // the first packet fixes the id mode for good, so it must not be a forged one
}

std::uint64_t CheckedStream::idAt(std::uint64_t blockId, std::int64_t steps) const {
    if (layout().extendedIds) {
        const std::uint64_t id = blockId + steps;
        return steps >= 0 ? id + (id < blockId ? 1 : 0) : id - (id == 0 || id > blockId ? 1 : 0);
    }
    constexpr auto kIds = static_cast<std::int64_t>(gvsp::kLastStandardBlockId);
    return (blockId - 1 + kIds + steps % kIds) % kIds + 1;
}

// The wrap of 64-bit ids is a jump to the handler, so it counts as a long way here.
std::int64_t CheckedStream::stepsBetween(std::uint64_t from, std::uint64_t to) const {
    if (!layout().extendedIds) {
        return static_cast<std::int16_t>(to - from);
    }
    const auto steps = static_cast<std::int64_t>(
        std::min<std::uint64_t>(std::max(from, to) - std::min(from, to), INT64_MAX));
    return to >= from ? steps : -steps;
}

bool CheckedStream::isCloseBy(std::uint64_t blockId) const {
    return reachedId_ && std::abs(stepsBetween(*reachedId_, blockId)) <= kCloseBy;
}

void CheckedStream::send(const test::StreamPacket& packet, std::size_t mostBytes) {
    if (!isCloseBy(packet.blockId)) {
        reachedId_.reset();
    }
    const test::ByteVector whole = packet.encode();
    // A copy without spare room, so that the sanitizer sees a read past the end.
    const test::ByteVector datagram(whole.data(), whole.data() + std::min(whole.size(), mostBytes));
    rig_.handler().processPacket(datagram);
    check();
}

void CheckedStream::sendBlock(std::uint64_t blockId) {
    for (std::uint32_t id = 0; id <= layout().trailerId(); ++id) {
        send(rig_.packet(blockId, id));
    }
}

void CheckedStream::timeOut() {
    rig_.handler().onResendTimeout();
    check();
}

void CheckedStream::fallSilent() {
    for (std::uint32_t pass = 0; pass <= rig_.handler().getMaxResendsPerPacket(); ++pass) {
        timeOut();
    }
    if (!rig_.handler().isAcquireLimitReached()) {
        requireNoBufferHeld();
    }
}

void CheckedStream::restart(std::uint64_t firstId) {
    rig_.handler().reset();
    check();
    requireNoBufferHeld();
    rig_.handler().setAcquireLimit(EvisionStreamHandler::kEndless);
    reachedId_.reset();
    if (firstId <= 2 * BlockWindow::kLongestGap) {
        return;
    }

    // Leads the window there. A new one takes the highest 16-bit ids for late ones, hence the detour.
    const std::uint64_t before = firstId - 1;
    if (!layout().extendedIds) {
        sendBlock(before / 2 + 1);
    }
    sendBlock(before - 1);
    sendBlock(before);
    flush(FlushMode::Requeue);
    reachedId_ = before;
}

void CheckedStream::limitTo(std::uint64_t furtherBlocks) {
    rig_.handler().setAcquireLimit(deliveredCount_ + furtherBlocks);
}

void CheckedStream::flush(FlushMode mode) {
    rig_.handler().flushBlocks(mode);
    check();
    requireNoBufferHeld();
    deliveredCount_ = rig_.handler().getDeliveredCount(); // without the blocks that were cut short
}

void CheckedStream::purge() {
    rig_.handler().purgeBlocks([this] { requireNoBufferHeld(); });
    check();
}

void CheckedStream::takeAway(std::size_t index) {
    rig_.buffer(index % states_.size()).setState(BufferState::Announced);
    checkBuffers();
}

void CheckedStream::requeue(std::size_t index) {
    index %= states_.size();
    if (states_[index] == BufferState::Delivered || states_[index] == BufferState::Announced) {
        rig_.buffer(index).resetForAcquisition();
        rig_.buffer(index).setState(BufferState::Queued);
        states_[index] = BufferState::Queued;
    }
}

void CheckedStream::requireRecovery(std::uint64_t nextId) {
    rig_.handler().setAcquireLimit(EvisionStreamHandler::kEndless);
    requeueAtOnce_ = true;
    for (std::size_t index = 0; index < states_.size(); ++index) {
        requeue(index);
    }
    // After a jump the window may lie ahead of the camera, which then leaps past it to spare the wait.
    const bool jumped = !isCloseBy(nextId);
    require(recoversFrom(nextId) || (jumped && recoversFrom(idAt(nextId, 3 * BlockWindow::kSize))),
            "a healthy stream is not received");
    fallSilent();
    require(rig_.buffersIn(BufferState::Queued) == states_.size(), "a buffer has not come back");
}

bool CheckedStream::recoversFrom(std::uint64_t blockId) {
    constexpr int kMostBlocks = 2 * BlockWindow::kLongestGap;
    int inARow = 0;
    for (int block = 0; block < kMostBlocks && inARow < 2; ++block) {
        lastDelivered_.reset();
        sendBlock(blockId);
        inARow = lastDelivered_ == test::DeliveredBlock{blockId, CompletionStatus::Complete} ? inARow + 1 : 0;
        blockId = idAt(blockId, 1);
    }
    return inARow == 2;
}

void CheckedStream::check() {
    checkDeliveries();
    checkBuffers();
    require(rig_.count(Statistic::MaxHostDataBlockWindowSize) <=
                BlockWindow::kSize + 3 * BlockWindow::kLongestGap,
            "the window grows without bound");

    // At most a first request and a repeat for each packet that a buffer has a place for.
    constexpr std::size_t kSparePlaces = 64;
    const auto requests = rig_.takeRequests();
    require(requests.size() <= 2 * states_.size() * (layout().trailerId() + kSparePlaces),
            "a flood of requests");
    for (const test::RecordedRequest& request : requests) {
        requests_.push_back(request);
        if (requests_.size() > kRequestsKept) {
            requests_.pop_front();
        }
    }
}

void CheckedStream::checkDeliveries() {
    const auto blocks = rig_.takeDelivered();
    if (blocks.empty()) {
        return;
    }
    const std::string violation = rig_.violation();
    require(violation.empty(), violation.c_str());
    deliveredCount_ += blocks.size();
    require(deliveredCount_ <= rig_.handler().getAcquireLimit(), "more blocks than the limit");
    for (const test::DeliveredBlock& block : blocks) {
        if (reachedId_) {
            require(stepsBetween(*reachedId_, block.blockId) > 0, "a block comes twice or out of order");
            reachedId_ = block.blockId;
        }
    }
    lastDelivered_ = blocks.back();
}

void CheckedStream::checkBuffers() {
    for (std::size_t index = 0; index < states_.size(); ++index) {
        const EvisionBlock& buffer = rig_.buffer(index);
        const BufferState now = buffer.getState();
        const BufferState before = std::exchange(states_[index], now);
        if (before != BufferState::Acquiring && (before != BufferState::Queued || now == before)) {
            require(now == before || now == BufferState::Announced, "a buffer is taken that was not queued");
            require(isBlank(buffer.memory()), "a buffer is written after it was given back");
        } else if (now != BufferState::Acquiring) {
            std::memset(buffer.memory().data(), kBlank, buffer.memory().size());
        }
        if (requeueAtOnce_ && now == BufferState::Delivered) {
            requeue(index);
        }
    }
}

void CheckedStream::requireNoBufferHeld() {
    require(rig_.buffersIn(BufferState::Acquiring) == 0, "the handler keeps a buffer");
}

} // namespace kelcam2::fuzz
