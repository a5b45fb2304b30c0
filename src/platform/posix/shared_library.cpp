#include "platform/shared_library.h"

#include <dlfcn.h>
#include <link.h>

#include <memory>
#include <vector>

namespace kelcam2::platform {
namespace {

// The folders in which the loader would look for a plain name. It is not given one, because an empty entry
// of LD_LIBRARY_PATH or of a run path means the working directory.
std::vector<std::filesystem::path> searchPath() {
    const std::unique_ptr<void, int (*)(void*)> program(dlopen(nullptr, RTLD_LAZY), dlclose);
    Dl_serinfo sizes{};
    if (!program || dlinfo(program.get(), RTLD_DI_SERINFOSIZE, &sizes) != 0) {
        return {};
    }
    std::vector<Dl_serinfo> memory(sizes.dls_size / sizeof sizes + 1, sizes);
    if (dlinfo(program.get(), RTLD_DI_SERINFO, memory.data()) != 0) {
        return {};
    }
    std::vector<std::filesystem::path> folders;
    const Dl_serpath* entries = memory.front().dls_serpath;
    for (unsigned i = 0; i < sizes.dls_cnt; ++i) {
        folders.emplace_back(entries[i].dls_name);
    }
    return folders;
}

void* loadFrom(const std::filesystem::path& folder, const char* fileName) {
    return folder.is_absolute() ? dlopen((folder / fileName).c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
}

} // namespace

SharedLibrary::SharedLibrary(const std::filesystem::path& folder, const char* fileName)
    : handle_(loadFrom(folder, fileName)) {
    for (const std::filesystem::path& other : searchPath()) {
        if (handle_ == nullptr) {
            handle_ = loadFrom(other, fileName);
        }
    }
}

SharedLibrary::~SharedLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

std::filesystem::path SharedLibrary::path() const {
    const link_map* map = nullptr;
    if (handle_ == nullptr || dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0) {
        return {};
    }
    return map->l_name;
}

void* SharedLibrary::findSymbol(const char* name) const {
    return dlsym(handle_, name);
}

} // namespace kelcam2::platform
