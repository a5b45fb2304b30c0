#include "platform/clock.h"

#include <thread>

namespace kelcam2::platform {

SteadyClock::time_point SteadyClock::now() {
    return time_point(std::chrono::steady_clock::now().time_since_epoch());
}

LocalTime localTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    LocalTime local;
    localtime_r(&now.tv_sec, &local.calendar);
    local.milliseconds = static_cast<unsigned>(now.tv_nsec / 1'000'000);
    return local;
}

void sleepMicroseconds(std::uint64_t microseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

} // namespace kelcam2::platform
