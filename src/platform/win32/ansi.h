// Conversions between Windows' wide texts and the ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace kelcam2::platform {

// In the process's ANSI code page, which a setting of the system or the host's manifest may make UTF-8.
std::string wideToAnsi(std::wstring_view text);
std::wstring ansiToWide(std::string_view text);

// A character that the code page lacks becomes "?", which no file name holds; a look-alike might name
// another file. A text that cannot be converted at all keeps only its ASCII characters, the others "?".
std::string wideToAnsi(std::wstring_view text, unsigned codePage);
std::wstring ansiToWide(std::string_view text, unsigned codePage);

} // namespace kelcam2::platform
