#include "transport/gvsp/bitrate_meter.h"

#include <climits>
#include <numeric>

namespace kelcam2 {

void BitrateMeter::closeInterval(platform::SteadyClock::time_point now) {
    if (intervalStart_) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - *intervalStart_);
        const std::lock_guard lock(mutex_);
        lastRate_ = elapsed.count() > 0 ? bytes_ * CHAR_BIT / elapsed.count() : 0;
    }
    intervalStart_ = now;
    bytes_ = 0;
}

double BitrateMeter::read() {
    const std::lock_guard lock(mutex_);
    samples_.push_back(static_cast<double>(lastRate_));
    const double sum = std::accumulate(samples_.begin(), samples_.end(), 0.0);
    const double mean = sum / static_cast<double>(samples_.size());
    if (samples_.size() > kKeptSamples) {
        samples_.pop_front();
    }
    return mean;
}

} // namespace kelcam2
