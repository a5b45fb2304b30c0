/*
 * Wraps the system's loader: LoadLibraryW on Windows, dlopen elsewhere. A failed load does not
 * throw but leaves a null handle, with which every lookup gives null and the destructor frees
 * nothing.
 */
#include "support/loaded_library.h"

#ifdef _WIN32

#include <windows.h>

namespace kelcam2::test {

LoadedLibrary::LoadedLibrary(const std::filesystem::path& file) : handle_(LoadLibraryW(file.c_str())) {}

LoadedLibrary::~LoadedLibrary() {
    if (handle_ != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle_));
    }
}

void* LoadedLibrary::findSymbol(const char* name) const {
    return handle_ != nullptr ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                              : nullptr;
}

} // namespace kelcam2::test

#else

#include <dlfcn.h>

namespace kelcam2::test {

// RTLD_NOW makes an unresolved symbol fail the load here, not a later call. RTLD_LOCAL keeps the
// library's symbols out of the lookups of libraries loaded afterwards.
LoadedLibrary::LoadedLibrary(const std::filesystem::path& file)
    : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

LoadedLibrary::~LoadedLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

void* LoadedLibrary::findSymbol(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

} // namespace kelcam2::test

#endif
