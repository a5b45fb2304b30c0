/*
 * Keeps the times of a stream's last deliveries, up to a set number, and works out a frame rate
 * from their span.
 */
#include "producer/modules/stream/throughput_meter.h"

#include <algorithm>

namespace kelcam2 {

void ThroughputMeter::setEntries(std::uint32_t entries) {
    entries_ = std::max(entries, 1U);
}

void ThroughputMeter::add(platform::SteadyClock::time_point delivery) {
    // A lowered limit can leave several to drop.
    while (deliveries_.size() >= entries_) {
        deliveries_.pop_front();
    }
    deliveries_.push_back(delivery);
}

double ThroughputMeter::framesPerSecond() const {
    if (deliveries_.empty() || deliveries_.back() == deliveries_.front()) {
        return 0.0;
    }
    const std::chrono::duration<double> span = deliveries_.back() - deliveries_.front();
    // Counts intervals: 11 deliveries over 2 s give 5.
    return static_cast<double>(deliveries_.size() - 1) / span.count();
}

} // namespace kelcam2
