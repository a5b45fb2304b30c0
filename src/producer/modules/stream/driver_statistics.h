// The statistics of a stream that the older filter driver assembles. No packet handler sees its packets,
// so they are worked out from the delivered blocks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "transport/gvsp/block.h"
#include "transport/gvsp/statistics.h"

namespace kelcam2 {

class DriverStatistics {
public:
    // Of the camera's timestamps, in ticks per second.
    void setTickFrequency(std::uint64_t frequency) { tickFrequency_ = frequency; }

    void add(const EvisionBlock& block, const std::string& traceName);
    void reset() { counts_ = {}; }

    // Zero for the statistics that the driver tells nothing about.
    std::uint64_t get(Statistic which) const;
    std::uint64_t bitsPerSecond() const { return counts_.bitsPerSecond; }

private:
    static constexpr std::size_t kBitrateSamples = 25;

    struct Counts {
        std::uint64_t complete = 0;
        std::uint64_t incomplete = 0;
        std::uint64_t missing = 0;
        std::uint64_t resendRequests = 0;
        std::uint64_t resentPackets = 0;
        std::uint64_t bitsPerSecond = 0;
        std::uint64_t lastTimestamp = 0;
        std::optional<std::uint32_t> lastBlockId;
    };

    struct Sample {
        std::uint32_t bytes = 0;
        double seconds = 0;
    };

    void countMissingBlocks(std::uint32_t blockId, const std::string& traceName);
    double secondsSinceLastBlock(std::uint64_t timestamp);
    void updateBitrate(Sample sample);

    std::uint64_t tickFrequency_ = 0;
    Counts counts_;
    std::array<Sample, kBitrateSamples> samples_{}; // oldest first
};

} // namespace kelcam2
