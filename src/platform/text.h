// printf-style text, and the two places besides files where the library writes text.
#pragma once

#include <cstdarg>
#include <span>
#include <string>

#include "platform/checked_format.h"

namespace kelcam2::platform {

// Like vsnprintf, except that "0x%p" shows its prefix once on every platform.
int printInto(std::span<char> buffer, const char* format, std::va_list arguments);

// For the templates below, which have checked the format.
std::string formatUnchecked(const char* format, ...);

void writeToConsole(const std::string& text);

// OutputDebugStringA on Windows, standard error elsewhere.
void writeToDebugger(const char* text);

} // namespace kelcam2::platform

namespace kelcam2 {

template <class... Args>
std::string formatString(platform::Format<Args...> format, const Args&... args) {
    return platform::formatUnchecked(format.text(), platform::printable(args)...);
}

template <class... Args>
void consolePrintf(platform::Format<Args...> format, const Args&... args) {
    platform::writeToConsole(formatString(format, args...));
}

} // namespace kelcam2
