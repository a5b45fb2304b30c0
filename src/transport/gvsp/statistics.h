// The counters of a stream, named as the data stream's registers name them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kelcam2 {

enum class Statistic : std::uint8_t {
    DataBlockComplete,
    DataBlockInComplete,
    DataBlockMissing,
    DataBlockDroppedBufferUnderrun, // survives a reset
    DataBlockAlwaysPreviouslyPurged,
    DataBlockTestDBReceived,
    StateBufferUnchaining,
    StateBufferPurging,
    StateBufferUnderrun,
    StateBufferInsufficientBufferSize,
    PacketDroppedReceiveTwice,
    PacketReceiveComplete,
    PacketReceiveIncomplete,
    PacketResendRequestSingle,
    PacketResendRequestRange,
    PacketResendReceive,
    PacketResendRequestThreshold,
    PacketResendRequestTimeout,
    PacketResendRequestTimeoutThreshold,
    PacketOutsideHostDataBlockWindowSize,
    PacketStatusSuccess,
    PacketStatusError,
    PacketStatusPacketResend,
    PacketStatusPacketUnavailable,
    PacketStatusPacketNotYetAvailable,
    PacketStatusPacketAndPrevRemovedFromMemory,
    PacketStatusPacketTemporarilyUnavailable,
    PacketStatusPacketRemovedFromMemory,
    PacketStatusUnknownError,
    PacketStatusFlagResendRangeError,
    PacketStatusUnexpectedBlockIDModeReceived,
    MaxHostDataBlockWindowSize,
    SpuriousSocketReceiveHandled,
    Duration_DB_Receive_Min, // microseconds; the largest signed value until a block is complete
    Duration_DB_Receive_Max,

    // The register map has these, but nothing counts them.
    DataBlockDroppedResendUnderrun,
    DataBlockDroppedTransmitter,
    DataBlockPreviousBlockDropped,
    StateBufferPacketDropped,
    PacketResendRequestTrailerMissing,
    PacketStatusFlagPreviousBlockDropped,

    Count
};

// One thread at a time counts, with plain loads and stores. Any thread may read or reset meanwhile, so an
// outcome is counted only once it is final: a reader would see any step that is later undone.
class Statistics {
public:
    std::uint64_t get(Statistic which) const;

    // Only leaves a note, which readers heed at once and the counting thread carries out. Clearing a
    // counter from here could be undone by an increment that is under way.
    void reset() { resetPending_.store(true); }

    void add(Statistic which, std::uint64_t amount = 1) {
        auto& value = counter(which);
        value.store(value.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
    }
    void raiseTo(Statistic which, std::uint64_t value);
    void lowerTo(Statistic which, std::uint64_t value);

private:
    std::atomic<std::uint64_t>& counter(Statistic which) {
        if (resetPending_.load(std::memory_order_relaxed)) [[unlikely]] {
            carryOutReset();
        }
        return values_[static_cast<std::size_t>(which)];
    }
    std::uint64_t valueAfterReset(Statistic which) const;
    void carryOutReset();

    std::atomic<bool> resetPending_{true};
    std::array<std::atomic<std::uint64_t>, static_cast<std::size_t>(Statistic::Count)> values_{};
};

} // namespace kelcam2
