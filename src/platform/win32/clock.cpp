#include "platform/clock.h"

#include <windows.h>

namespace kelcam2::platform {

SteadyClock::time_point SteadyClock::now() {
    static const LONGLONG frequency = [] {
        LARGE_INTEGER value{};
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    // Whole seconds first: the counter times 10^9 does not fit 64 bits.
    const std::chrono::seconds seconds(counter.QuadPart / frequency);
    return time_point(seconds + duration(counter.QuadPart % frequency * std::nano::den / frequency));
}

LocalTime localTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    LocalTime local;
    local.calendar.tm_year = now.wYear - kFirstCalendarYear;
    local.calendar.tm_mon = now.wMonth - 1;
    local.calendar.tm_mday = now.wDay;
    local.calendar.tm_wday = now.wDayOfWeek;
    local.calendar.tm_hour = now.wHour;
    local.calendar.tm_min = now.wMinute;
    local.calendar.tm_sec = now.wSecond;
    local.milliseconds = now.wMilliseconds;
    return local;
}

void sleepMicroseconds(std::uint64_t microseconds) {
    // An ordinary timer, which is all that older systems have, fires only at the next tick of about 16 ms.
    constexpr DWORD kHighResolution = 0x2;
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolution, TIMER_ALL_ACCESS);
    if (timer == nullptr) {
        timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    }
    const std::chrono::microseconds length(microseconds);
    if (timer == nullptr) {
        Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(length).count()));
        return;
    }
    using TimerUnits = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;
    LARGE_INTEGER due{};
    due.QuadPart = -TimerUnits(length).count(); // negative means relative
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != 0) {
        WaitForSingleObject(timer, INFINITE);
    }
    CloseHandle(timer);
}

} // namespace kelcam2::platform
