#include "platform/win32/ansi.h"

#include <windows.h>

namespace kelcam2::platform {

// A character that the code page lacks becomes "?", which no file name holds. A look-alike might name
// another file.
std::string wideToAnsi(std::wstring_view text) {
    const auto convert = [text](char* target, std::size_t size) {
        return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                   target, static_cast<int>(size), nullptr, nullptr);
    };
    std::string ansi(convert(nullptr, 0), '\0');
    convert(ansi.data(), ansi.size());
    return ansi;
}

std::wstring ansiToWide(std::string_view text) {
    const auto convert = [text](wchar_t* target, std::size_t size) {
        return MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), target,
                                   static_cast<int>(size));
    };
    std::wstring wide(convert(nullptr, 0), L'\0');
    convert(wide.data(), wide.size());
    return wide;
}

} // namespace kelcam2::platform
