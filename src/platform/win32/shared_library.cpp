#include "platform/shared_library.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/lifetime.h"

namespace kelcam2::platform {
namespace {

std::vector<std::filesystem::path> foldersOfPathVariable() {
    constexpr DWORD kLongestVariable = 32767;
    std::wstring value(kLongestVariable, L'\0');
    value.resize(GetEnvironmentVariableW(L"PATH", value.data(), kLongestVariable));
    std::vector<std::filesystem::path> folders;
    for (std::size_t begin = 0; begin < value.size();) {
        const std::size_t end = std::min(value.find(L';', begin), value.size());
        folders.emplace_back(value.substr(begin, end - begin));
        begin = end + 1;
    }
    return folders;
}

// The default folders are the application's and the system's. Unlike the classic search they leave out the
// working directory, also for the libraries that this one needs.
HMODULE load(std::filesystem::path file, DWORD furtherFolders) {
    // A damaged file or an empty drive must not open a message box.
    DWORD previousMode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode);
    HMODULE library = LoadLibraryExW(file.make_preferred().c_str(), nullptr,
                                     LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | furtherFolders);
    SetThreadErrorMode(previousMode, nullptr);
    return library;
}

HMODULE loadFrom(const std::filesystem::path& folder, const char* fileName) {
    // MinGW's std::filesystem does not count a network path as absolute.
    const bool absolute = folder.is_absolute() || folder.native().starts_with(LR"(\\)");
    return absolute ? load(folder / fileName, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR) : nullptr;
}

} // namespace

SharedLibrary::SharedLibrary(const std::filesystem::path& folder, const char* fileName)
    : handle_(loadFrom(folder, fileName)) {
    if (handle_ == nullptr) {
        handle_ = load(fileName, 0);
    }
    for (const std::filesystem::path& other : foldersOfPathVariable()) {
        if (handle_ == nullptr) {
            handle_ = loadFrom(other, fileName);
        }
    }
}

SharedLibrary::~SharedLibrary() {
    // In a DllMain, ours at an unload or a consumer's, the library's own must not run nested under the
    // loader lock. It stays loaded, with one reference too many, until the process ends.
    if (handle_ != nullptr && !holdsLoaderLock()) {
        FreeLibrary(static_cast<HMODULE>(handle_));
    }
}

std::filesystem::path SharedLibrary::path() const {
    if (handle_ == nullptr) {
        return {};
    }
    // A path that fills the buffer was cut short. No path of Windows is longer than 32,767 characters.
    constexpr DWORD kLongestPath = 32767;
    std::wstring file(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(file.size());
        const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(handle_), file.data(), size);
        if (length < size) {
            file.resize(length);
            return file;
        }
        if (size > kLongestPath) {
            return {};
        }
        file.resize(std::size_t{2} * size);
    }
}

void* SharedLibrary::findSymbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

} // namespace kelcam2::platform
