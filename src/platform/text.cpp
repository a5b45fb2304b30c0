#include "platform/text.h"

#include <cstdio>

namespace kelcam2::platform {

std::string formatUnchecked(const char* format, ...) {
    constexpr std::size_t kUsualLength = 256;
    std::string text(kUsualLength, '\0');
    for (;;) {
        std::va_list arguments;
        va_start(arguments, format);
        const int length = printInto(text, format, arguments);
        va_end(arguments);
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < text.size()) {
            text.resize(static_cast<std::size_t>(length));
            return text;
        }
        text.resize(static_cast<std::size_t>(length) + 1);
    }
}

void writeToConsole(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

} // namespace kelcam2::platform
