/*
 * Formats text into the caller's buffer, cut short where it does not fit, and passes text to the
 * debugger.
 */
#include "platform/text.h"

#include <windows.h>

#include <cstdio>

namespace kelcam2::platform {

int printInto(std::span<char> buffer, const char* format, std::va_list arguments) {
    return std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
}

void writeToDebugger(const char* text) {
    OutputDebugStringA(text);
}

} // namespace kelcam2::platform
