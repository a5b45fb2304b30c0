#include "platform/text.h"

#include <cstdio>
#include <cstring>

namespace kelcam2::platform {

int printInto(std::span<char> buffer, const char* format, std::va_list arguments) {
    // glibc's %p prints a prefix of its own.
    constexpr const char* kPrefixedPointer = "0x%p";
    std::string trimmed;
    if (std::strstr(format, kPrefixedPointer) != nullptr) {
        trimmed = format;
        for (std::size_t at = 0; (at = trimmed.find(kPrefixedPointer, at)) != std::string::npos;) {
            trimmed.erase(at, std::strlen("0x"));
        }
        format = trimmed.c_str();
    }
    return std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
}

void writeToDebugger(const char* text) {
    std::fputs(text, stderr);
}

} // namespace kelcam2::platform
