// The bit rate of a stream on the wire, measured from one leader to the next.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/clock.h"

namespace kelcam2 {

class BitrateMeter {
public:
    // One thread at a time feeds the meter. A leader's own bytes belong to the interval that it closes.
    void addPacket(std::size_t datagramSize) { bytes_ += datagramSize + kWireOverhead; }
    void closeInterval(platform::SteadyClock::time_point now);

    // For any thread. Takes the last interval as a sample and answers the mean of the samples, in Mbit/s.
    double read();

private:
    static constexpr std::size_t kWireOverhead = 58; // bytes around each datagram
    static constexpr std::size_t kKeptSamples = 10;

    std::uint64_t bytes_ = 0;
    std::optional<platform::SteadyClock::time_point> intervalStart_;

    std::mutex mutex_; // guards the rest
    std::uint64_t lastRate_ = 0;
    std::deque<double> samples_;
};

} // namespace kelcam2
