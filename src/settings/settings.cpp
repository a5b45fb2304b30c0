#include "settings/settings.h"

#include <algorithm>

namespace kelcam2 {

constinit Settings settings;

std::int32_t clampSocketSize(std::uint32_t bytes) {
    // Not std::clamp: on a system with tiny buffers the probed minimum can exceed the maximum.
    const std::int32_t raised = std::max(static_cast<std::int32_t>(bytes), settings.minSocketSize.load());
    return std::min(raised, settings.maxSocketSize.load());
}

bool isValidControlChannelTimeout(std::uint32_t ms) {
    constexpr std::uint32_t kShortest = 2;
    constexpr std::uint32_t kLongest = 60'000;
    return ms >= kShortest && ms <= kLongest;
}

bool setControlChannelTimeout(std::uint32_t ms) {
    if (!isValidControlChannelTimeout(ms)) {
        return false;
    }
    settings.controlChannelTimeout = ms;
    return true;
}

void setControlChannelRetries(std::uint32_t retries) {
    settings.controlChannelRetries = retries;
}

void setUseControlChannelLocking(bool on) {
    settings.useControlChannelLocking = on;
}

void setIncreaseThreadPriority(std::uint32_t value) {
    settings.increaseThreadPriority = value;
}

void setIncreasePriorityClass(std::uint32_t value) {
    settings.increasePriorityClass = value;
}

std::uint32_t getIncreaseThreadPriority() {
    return settings.increaseThreadPriority;
}

std::uint32_t getIncreasePriorityClass() {
    return settings.increasePriorityClass;
}

} // namespace kelcam2
