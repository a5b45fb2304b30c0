#include "platform/module_path.h"

#include <windows.h>

#include <string>

#include "platform/win32/ansi.h"

namespace kelcam2::platform {

std::filesystem::path modulePath() {
    constexpr DWORD kUsualPath = 1024;
    constexpr DWORD kLongestPath = 32768;
    constexpr DWORD kByAddress =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    HMODULE moduleHandle = nullptr;
    if (GetModuleHandleExW(kByAddress, reinterpret_cast<LPCWSTR>(&modulePath), &moduleHandle) == 0) {
        return {};
    }
    // The system fills the whole buffer with the start of a path that is too long for it.
    for (DWORD size = kUsualPath; size <= kLongestPath; size *= 2) {
        std::wstring path(size, L'\0');
        const DWORD length = GetModuleFileNameW(moduleHandle, path.data(), size);
        if (length < size) {
            path.resize(length);
            return path;
        }
    }
    return {};
}

std::string pathToText(const std::filesystem::path& path) {
    return wideToAnsi(path.native());
}

std::filesystem::path pathFromText(std::string_view text) {
    return ansiToWide(text);
}

} // namespace kelcam2::platform
