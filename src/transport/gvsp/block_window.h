// The run of consecutive block ids that are in progress, oldest first. Blocks leave it only at the old
// end, which is what keeps deliveries in order. Its size is bounded whatever ids the packets carry.
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>

#include "transport/gvsp/block_assembly.h"
#include "transport/gvsp/requested_ranges.h"

namespace kelcam2 {

struct BlockEntry {
    enum class State : std::uint8_t {
        Missing,  // nothing of it has arrived, but something of a later block has
        Skipped,  // the camera says that it dropped it
        Underrun, // no buffer was queued
        Started,
    };

    explicit BlockEntry(std::uint64_t blockId) : id(blockId) {}

    bool isFilling() const { return assembly && assembly->isFilling(); }
    bool isFinished() const { return state != State::Missing && !isFilling(); }

    std::uint64_t id;
    State state = State::Missing;
    bool hadFurtherPacket = false;         // Underrun only
    bool overtookOlder = false;            // what the older blocks lack has been requested
    std::optional<BlockAssembly> assembly; // Started only
    RequestedRanges requested;
};

// Where a block id lies from the window, nearest first.
enum class Reach : std::uint8_t {
    Near, // in the window, or after it with at most kLongestUnprovenGap blocks between
    Gap,  // after it with at most kLongestGap blocks between, which count as lost once the leap is believed
    Jump, // farther, or where the stream was before it jumped: the window moves once the jump is believed
    Outside, // late, or of no block that the stream can have
};

class BlockWindow {
public:
    // The most blocks that stay in the window, and how far back a 16-bit id counts as a late one.
    static constexpr std::uint64_t kSize = 4096;

    // The most blocks in a row that count as lost and are asked for. Each of them takes a buffer, so a
    // longer leap is a jump of the stream.
    static constexpr std::uint64_t kLongestGap = 64;

    // The most blocks that a single packet can make missing, and so about what a stray one can cost.
    static constexpr std::uint64_t kLongestUnprovenGap = 2;

    void setExtendedIds(bool extended) {
        lastId_ = extended ? std::numeric_limits<std::uint64_t>::max() : gvsp::kLastStandardBlockId;
    }

    Reach reachOf(std::uint64_t id) const {
        if (!accepts(id)) [[unlikely]] {
            return mayJumpBackTo(id) ? Reach::Jump : Reach::Outside;
        }
        const std::uint64_t index = distance(oldest_, id);
        if (index <= size_ + kLongestUnprovenGap) [[likely]] {
            return Reach::Near;
        }
        return index <= size_ + kLongestGap ? Reach::Gap : Reach::Jump;
    }

    // Null for an id outside the window.
    BlockEntry* find(std::uint64_t id) {
        if (size_ != 0 && entries_.back().id == id) [[likely]] {
            return &entries_.back();
        }
        const std::uint64_t index = distance(oldest_, id);
        return index < size_ ? &entries_[index] : nullptr;
    }

    // For a block that is about to enter. Not every camera starts again at 1 with each acquisition, and what
    // one that counts on has sent before this acquisition's first block is not missing from it.
    void allowForContinuedIds(std::uint64_t id);
    // Appends the next id as Missing.
    BlockEntry& createBlockEntry();
    // Marks the Missing blocks right before this one as Skipped.
    void markPreviousBlocksDropped(const BlockEntry& entry);

    // Blocks that leave without a hand-over requeue their buffers.
    void removeOldest();
    void clear();
    // Empties the window and expects the first block of an acquisition.
    void restart();
    // Empties the window and expects this id. Answers how many blocks were lost on the way there: none
    // before the first block, and none when the id is too far away to belong to the same count.
    std::uint64_t jumpTo(std::uint64_t id);

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    BlockEntry& oldest() { return entries_.front(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

private:
    static constexpr std::uint64_t kFirstId = 1;

    struct Jump {
        std::uint64_t from; // the id that was expected before it
        std::uint64_t to;
    };

    bool hasExtendedIds() const { return lastId_ != gvsp::kLastStandardBlockId; }
    std::uint64_t after(std::uint64_t id) const { return id == lastId_ ? kFirstId : id + 1; }
    std::uint64_t distance(std::uint64_t from, std::uint64_t to) const {
        return to >= from ? to - from : to - from + lastId_;
    }

    // False for the id of a block that has left the window.
    bool accepts(std::uint64_t id) const {
        if (hasExtendedIds()) {
            const bool lateAcrossWrap = cameRound_ && id - oldest_ > lastId_ - kLongestGap;
            return id >= oldest_ && !lateAcrossWrap;
        }
        if (oldest_ > kSize) {
            return id >= oldest_ || id < oldest_ - kSize;
        }
        return id >= oldest_ && id < oldest_ + lastId_ - kSize; // the late ids reach back across the wrap
    }
    // Whether an id that is not accepted may mean that the window is in the wrong place.
    bool mayJumpBackTo(std::uint64_t id) const;

    std::deque<BlockEntry> entries_;
    std::size_t size_ = 0; // of entries_, which would work it out anew for every packet
    std::uint64_t lastId_ = gvsp::kLastStandardBlockId;
    std::uint64_t oldest_ = kFirstId; // the id expected next while the window is empty
    bool cameRound_ = false;          // the last id has left the window
    bool hadBlock_ = false;
    std::optional<std::uint64_t> lastBeforeRestart_;
    std::optional<Jump> lastJump_; // until a second block has borne it out
};

} // namespace kelcam2
