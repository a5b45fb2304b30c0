#include "platform/win32/ansi.h"

#include <windows.h>

#include <type_traits>

namespace kelcam2::platform {
namespace {

// Every ANSI code page holds ASCII as it is. So this form of a text stays readable, and names no file.
template <class Target, class Source>
Target asciiOnly(Source text) {
    Target ascii;
    for (const auto character : text) {
        const auto code = static_cast<std::make_unsigned_t<decltype(character)>>(character);
        ascii.push_back(code < 0x80 ? static_cast<typename Target::value_type>(code) : '?');
    }
    return ascii;
}

// The system's conversions tell the size that they need when they are given no room.
template <class Target, class Source, class Convert>
Target convert(Source text, Convert into) {
    if (text.empty()) {
        return {};
    }
    const int size = into(nullptr, 0);
    if (size <= 0) {
        return asciiOnly<Target>(text);
    }
    Target converted(static_cast<std::size_t>(size), '\0');
    return into(converted.data(), size) == size ? converted : asciiOnly<Target>(text);
}

} // namespace

std::string wideToAnsi(std::wstring_view text) {
    return wideToAnsi(text, GetACP());
}

std::wstring ansiToWide(std::string_view text) {
    return ansiToWide(text, GetACP());
}

std::string wideToAnsi(std::wstring_view text, unsigned codePage) {
    // UTF-8 has every character but a lone surrogate, which a file name may hold and which would otherwise
    // become a replacement character. Windows refuses the flag against best fit for UTF-8.
    const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    return convert<std::string>(text, [&](char* target, int size) {
        return WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), target, size,
                                   nullptr, nullptr);
    });
}

// A byte that is not valid in the code page fails the whole text. It would otherwise become a replacement
// character, or in some code pages a look-alike.
std::wstring ansiToWide(std::string_view text, unsigned codePage) {
    return convert<std::wstring>(text, [&](wchar_t* target, int size) {
        return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                   target, size);
    });
}

} // namespace kelcam2::platform
