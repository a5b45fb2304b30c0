// The modules' GenICam descriptions: the .xml files of this folder, embedded at build time. A NUL
// follows each text.
#pragma once

#include <string_view>

namespace kelcam2 {

std::string_view systemDescription();
std::string_view interfaceDescription();
std::string_view deviceDescription();
std::string_view streamDescription();
std::string_view bufferDescription();

} // namespace kelcam2
