#include "transport/gvsp/block_window.h"

#include <algorithm>

namespace kelcam2 {

bool BlockWindow::mayJumpBackTo(std::uint64_t id) const {
    if (id == gvsp::kTestBlockId) {
        return false;
    }
    // 16-bit ids come round by themselves. A camera that restarts 64-bit ids would never catch up.
    if (hasExtendedIds() && oldest_ - id > kLongestGap) {
        return true;
    }
    return lastJump_ && distance(lastJump_->from, id) <
                            std::min(distance(lastJump_->from, lastJump_->to), kLongestGap + 1);
}

// As a jump it can be undone: the block may be the rest of an old one, from a camera that then starts at 1.
void BlockWindow::allowForContinuedIds(std::uint64_t id) {
    if (!hadBlock_ && !lastJump_ && lastBeforeRestart_ && id >= *lastBeforeRestart_) {
        jumpTo(id);
    }
}

BlockEntry& BlockWindow::createBlockEntry() {
    BlockEntry& entry = entries_.emplace_back(empty() ? oldest_ : after(entries_.back().id));
    ++size_;
    hadBlock_ = true;
    if (lastJump_ && entry.id != lastJump_->to) {
        lastJump_.reset();
    }
    return entry;
}

void BlockWindow::markPreviousBlocksDropped(const BlockEntry& entry) {
    for (std::size_t index = distance(oldest_, entry.id); index > 0; --index) {
        BlockEntry& earlier = entries_[index - 1];
        if (earlier.state != BlockEntry::State::Missing) {
            break;
        }
        earlier.state = BlockEntry::State::Skipped;
    }
}

void BlockWindow::removeOldest() {
    entries_.pop_front();
    --size_;
    cameRound_ = cameRound_ || oldest_ == lastId_;
    oldest_ = after(oldest_);
}

void BlockWindow::clear() {
    while (!empty()) {
        removeOldest();
    }
}

void BlockWindow::restart() {
    clear();
    if (hadBlock_) {
        lastBeforeRestart_ = oldest_ - 1;
    }
    oldest_ = kFirstId;
    cameRound_ = false;
    hadBlock_ = false;
    lastJump_.reset();
}

std::uint64_t BlockWindow::jumpTo(std::uint64_t id) {
    clear();
    const std::uint64_t leap = distance(oldest_, id);
    lastJump_ = Jump{.from = oldest_, .to = id};
    oldest_ = id;
    return hadBlock_ && leap <= kSize ? leap : 0;
}

} // namespace kelcam2
