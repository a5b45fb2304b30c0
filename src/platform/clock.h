// Time: the monotonic clock, the wall clock and a precise sleep.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace kelcam2::platform {

// Monotonic, with nanosecond resolution; on Windows it is the performance counter.
struct SteadyClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<SteadyClock>;
    static constexpr bool is_steady = true;

    static time_point now();
};

// Milliseconds of the monotonic clock since an arbitrary origin.
inline double nowMs() {
    return std::chrono::duration<double, std::milli>(SteadyClock::now().time_since_epoch()).count();
}

// The end of a wait that is made of several shorter ones.
class Deadline {
public:
    explicit Deadline(std::chrono::milliseconds fromNow) : end_(SteadyClock::now() + fromNow) {}

    bool passed() const { return SteadyClock::now() >= end_; }

    // Rounded up, and zero once the deadline has passed.
    std::chrono::milliseconds remaining() const {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - SteadyClock::now());
        return left.count() > 0 ? left : std::chrono::milliseconds::zero();
    }

private:
    SteadyClock::time_point end_;
};

// The year from which std::tm counts.
inline constexpr int kFirstCalendarYear = 1900;

struct LocalTime {
    std::tm calendar{};
    unsigned milliseconds = 0;
};

LocalTime localTime();

void sleepMicroseconds(std::uint64_t microseconds);

} // namespace kelcam2::platform
