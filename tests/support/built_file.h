// Files that the build makes beside the test programs, found from the program's own folder, so that the
// programs run wherever the build lies: on Windows itself as well as under Wine.
#pragma once

#include <filesystem>

#include "platform/module_path.h"

namespace kelcam2::test {

// A path from the test programs' folder, as kelcam2_test_path() in tests/CMakeLists.txt defines it.
inline std::filesystem::path builtFile(const char* fromPrograms) {
    return (platform::modulePath().parent_path() / fromPrograms).lexically_normal();
}

} // namespace kelcam2::test
