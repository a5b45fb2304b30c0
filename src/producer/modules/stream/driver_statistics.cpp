/*
 * Works out a stream's counters and bit rate from the delivered blocks alone. A block comes in
 * through add(), which files it as complete or incomplete, adds up its resend figures, then hands
 * its ID to the gap count and its size and timestamp to the bit rate window. The previous ID and
 * timestamp are kept in counts_, so blocks have to be added in the order of their delivery. There
 * is no lock in here: the caller must keep add(), get() and reset() apart.
 */
#include "producer/modules/stream/driver_statistics.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <utility>

#include "trace/trace.h"

namespace kelcam2 {
namespace {

constexpr auto kLastBlockId = static_cast<std::uint32_t>(gvsp::kLastStandardBlockId);
// A longer step forward is really a short one back.
constexpr std::uint32_t kLongestGap = 0xFF00;

// Stands for an interval that cannot be measured, and brings the bit rate near zero.
constexpr double kUnknownSeconds = 9999.0;
constexpr auto kHighestBitrate = static_cast<double>(std::numeric_limits<std::int64_t>::max());

// Zero stands for "no timestamp". The interval that follows such a block then counts as unknown.
std::uint64_t timestampOf(const EvisionBlock& block) {
    const PayloadType type = block.getPayloadType();
    const bool kept =
        type == PayloadType::Image || type == PayloadType::ChunkData || type == PayloadType::ExtendedChunk;
    return kept ? block.getTimestamp() : 0;
}

} // namespace

void DriverStatistics::add(const EvisionBlock& block, const std::string& traceName) {
    const bool complete = block.getCompletionStatus() == CompletionStatus::Complete &&
                          block.isLeaderValid() && block.isTrailerValid();
    ++(complete ? counts_.complete : counts_.incomplete);
    counts_.resendRequests += static_cast<std::uint64_t>(block.getResendRequestCount());
    counts_.resentPackets += static_cast<std::uint64_t>(block.getResendReceivedCount());
    countMissingBlocks(static_cast<std::uint32_t>(block.getBlockId()), traceName);
    updateBitrate({block.getSizeFilled(), secondsSinceLastBlock(timestampOf(block))});
}

std::uint64_t DriverStatistics::get(Statistic which) const {
    switch (which) {
    case Statistic::DataBlockComplete:
        return counts_.complete;
    case Statistic::DataBlockInComplete:
        return counts_.incomplete;
    case Statistic::DataBlockMissing:
        return counts_.missing;
    case Statistic::PacketResendRequestSingle:
        return counts_.resendRequests;
    case Statistic::PacketResendReceive:
        return counts_.resentPackets;
    default:
        return 0;
    }
}

void DriverStatistics::countMissingBlocks(std::uint32_t blockId, const std::string& traceName) {
    // The new ID is stored before any return, so the next block is compared with this one even
    // after a step back.
    const auto last = std::exchange(counts_.lastBlockId, blockId);
    if (!last || *last >= kLastBlockId) {
        return;
    }
    const std::uint32_t expected = *last + 1;
    // After ID 7 the expected one is 8, and receiving 10 gives a gap of 2. An ID below the
    // expected one is taken as wrapped, from kLastBlockId to 1: if 1 follows kLastBlockId - 1, the
    // gap is 1, the skipped last ID. A repeated 7 gives kLastBlockId - 1.
    const std::uint32_t gap = blockId >= expected ? blockId - expected : blockId + kLastBlockId - expected;
    if (gap <= kLongestGap) {
        counts_.missing += gap;
    } else {
        traceError("%s; handleBlock; received Block ID %d after Block ID %d!", traceName, blockId, expected);
    }
}

double DriverStatistics::secondsSinceLastBlock(std::uint64_t timestamp) {
    const std::uint64_t last = std::exchange(counts_.lastTimestamp, timestamp);
    if (last == 0 || timestamp == last || tickFrequency_ == 0) {
        return kUnknownSeconds;
    }
    return static_cast<double>(timestamp - last) / static_cast<double>(tickFrequency_);
}

void DriverStatistics::updateBitrate(Sample sample) {
    // reset() clears the rate but leaves the samples, so a rate of zero makes the first sample
    // overwrite the whole window.
    if (counts_.bitsPerSecond == 0) {
        samples_.fill(sample);
    } else {
        std::shift_left(samples_.begin(), samples_.end(), 1);
        samples_.back() = sample;
    }
    double bytes = 0;
    double seconds = 0;
    for (const Sample& each : samples_) {
        bytes += each.bytes;
        seconds += each.seconds;
    }
    // Total bytes over total time, so long intervals weigh more: 25 blocks of 1,000,000 bytes at
    // 0.01 s give 800,000,000. The cap comes before the cast, which is undefined for a double out
    // of range.
    counts_.bitsPerSecond = static_cast<std::uint64_t>(std::min(bytes / seconds * CHAR_BIT, kHighestBitrate));
}

} // namespace kelcam2
