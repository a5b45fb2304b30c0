// Where the library's own file lies, and how paths pass to and from the consumer.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelcam2::platform {

// The full path of the file that holds this code; empty when the system does not tell.
std::filesystem::path modulePath();

// The C interface carries paths as narrow text: in the ANSI code page on Windows, as they are elsewhere.
std::string pathToText(const std::filesystem::path& path);
std::filesystem::path pathFromText(std::string_view text);

} // namespace kelcam2::platform
