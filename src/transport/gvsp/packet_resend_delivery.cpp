// How blocks leave the packet resend handler: by delivery, a flush, a purge or a reset.
#include "transport/gvsp/packet_resend_handler.h"

namespace kelcam2 {

using enum Statistic;

void EvisionPacketResendHandler::reset() {
    const std::lock_guard lock(mutex_);
    dropPending();
    window_.restart();
    statistics_.reset();
}

void EvisionPacketResendHandler::flushBlocks(FlushMode mode) {
    const std::lock_guard lock(mutex_);
    if (mode == FlushMode::Deliver) {
        deliverPending();
    }
    dropPending();
}

void EvisionPacketResendHandler::purgeBlocks(const std::function<void()>& whileIdle) {
    const std::lock_guard lock(mutex_);
    for (const BlockEntry& entry : window_) {
        if (entry.isFilling() || (entry.assembly && entry.assembly->isComplete())) {
            statistics_.add(StateBufferPurging);
        }
    }
    dropPending();
    whileIdle();
}

// Delivers the finished blocks at the old end, and gives up those that there is no room to wait for.
void EvisionPacketResendHandler::deliverBlocks(std::size_t mostToKeep) {
    while (!window_.empty() && !isAcquireLimitReached()) {
        BlockEntry& entry = window_.oldest();
        if (!entry.isFinished() && window_.size() <= mostToKeep) {
            return;
        }
        if (entry.assembly) {
            entry.assembly->giveUpBlock();
            deliverFinished(*entry.assembly);
        } else if (entry.state == BlockEntry::State::Underrun) {
            statistics_.add(DataBlockDroppedBufferUnderrun);
        } else if (entry.state == BlockEntry::State::Missing) {
            statistics_.add(DataBlockMissing);
        }
        statistics_.raiseTo(MaxHostDataBlockWindowSize, window_.size() - 1);
        window_.removeOldest();
    }
    countdown_.cancel();
}

void EvisionPacketResendHandler::deliverFinished(BlockAssembly& block) {
    const EvisionBlock* const buffer = block.handOver(context_.makerCamera);
    if (buffer == nullptr) {
        return;
    }
    if (block.isComplete()) {
        const auto duration = std::chrono::duration_cast<std::chrono::microseconds>(
            platform::SteadyClock::now() - block.startTime());
        statistics_.lowerTo(Duration_DB_Receive_Min, duration.count());
        statistics_.raiseTo(Duration_DB_Receive_Max, duration.count());
    }
    statistics_.add(block.isComplete() ? DataBlockComplete : DataBlockInComplete);
    deliverBuffer(buffer->getBufferIndex());
}

// A block that the stop cuts short does not count as acquired, but it takes a place within the limit.
void EvisionPacketResendHandler::deliverPending() {
    std::uint64_t cutShort = 0;
    for (BlockEntry& entry : window_) {
        if (getDeliveredCount() + cutShort >= getAcquireLimit()) {
            return;
        }
        if (entry.isFilling()) {
            entry.assembly->giveUpBlock();
            if (const EvisionBlock* const buffer = entry.assembly->handOver(context_.makerCamera)) {
                ++cutShort;
                statistics_.add(StateBufferUnchaining);
                notifyStream(buffer->getBufferIndex());
            }
        } else if (entry.assembly) {
            deliverFinished(*entry.assembly);
        }
    }
}

void EvisionPacketResendHandler::dropPending() {
    countdown_.cancel();
    forgetJump();
    for (const BlockEntry& entry : window_) {
        if (entry.state == BlockEntry::State::Missing) {
            statistics_.add(DataBlockMissing);
        }
    }
    window_.clear();
}

} // namespace kelcam2
