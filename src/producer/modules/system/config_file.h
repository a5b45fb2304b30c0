// The configuration file beside the library, which is only ever read.
#pragma once

#include <filesystem>
#include <istream>

namespace kelcam2 {

// Reads "ksysgige.xml" in the folder into the settings. Without that file they stay as they are.
void locateConfigFile(const std::filesystem::path& folder);

// A key that the file lacks takes its default, which undoes what a port wrote. Malformed XML changes
// nothing, and nothing is reported.
void loadConfigFile(std::istream& file);

} // namespace kelcam2
