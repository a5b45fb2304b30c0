// How the producer traces: every line goes to the one process-wide callback, or nowhere.
#pragma once

#include <atomic>

#include "kelcam2/trace.h"
#include "platform/checked_format.h"

namespace kelcam2 {

enum class TraceLevel { Error = 1, Warning = 2, Information = 4 };

// The host's function, the forwarder to the library's own trace object, or null.
inline constinit std::atomic<TraceCallback> traceCallback{nullptr};

template <class... Args>
void trace(TraceLevel level, platform::Format<Args...> format, const Args&... args) {
    if (const TraceCallback callback = traceCallback) {
        callback("kelcam2_gige", 0, static_cast<int>(level), 0, format.text(), platform::printable(args)...);
    }
}

template <class... Args>
void traceError(platform::Format<Args...> format, const Args&... args) {
    trace(TraceLevel::Error, format, args...);
}

template <class... Args>
void traceWarning(platform::Format<Args...> format, const Args&... args) {
    trace(TraceLevel::Warning, format, args...);
}

template <class... Args>
void traceInfo(platform::Format<Args...> format, const Args&... args) {
    trace(TraceLevel::Information, format, args...);
}

} // namespace kelcam2
