// A stream's frame rate over its last deliveries.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/clock.h"

namespace kelcam2 {

class ThroughputMeter {
public:
    explicit ThroughputMeter(std::uint32_t entries) { setEntries(entries); }

    // How many deliveries count; at least one. A change shows from the next delivery on.
    std::uint32_t entries() const { return entries_; }
    void setEntries(std::uint32_t entries);

    void add(platform::SteadyClock::time_point delivery);
    double framesPerSecond() const;

private:
    std::uint32_t entries_ = 1;
    std::deque<platform::SteadyClock::time_point> deliveries_;
};

} // namespace kelcam2
