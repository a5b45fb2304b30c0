#include "platform/module_path.h"

#include <dlfcn.h>

#include "platform/lifetime.h"

namespace kelcam2::platform {
namespace {

std::filesystem::path locateModule() {
    Dl_info module{};
    if (dladdr(reinterpret_cast<void*>(&locateModule), &module) == 0 || module.dli_fname == nullptr) {
        return {};
    }
    std::error_code ignored;
    return std::filesystem::absolute(module.dli_fname, ignored).lexically_normal();
}

// Found at load: the loader may know a relative name only, and the working directory can change.
ProcessWide<std::filesystem::path> loadedFrom{locateModule()};

} // namespace

std::filesystem::path modulePath() {
    return *loadedFrom;
}

std::string pathToText(const std::filesystem::path& path) {
    return path.native();
}

std::filesystem::path pathFromText(std::string_view text) {
    return text;
}

} // namespace kelcam2::platform
