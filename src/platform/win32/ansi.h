// Conversions between Windows' wide texts and the ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace kelcam2::platform {

std::string wideToAnsi(std::wstring_view text);
std::wstring ansiToWide(std::string_view text);

} // namespace kelcam2::platform
