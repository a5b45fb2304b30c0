#include "platform/module_path.h"

#include <windows.h>

#include <array>

#include "platform/win32/ansi.h"

namespace kelcam2::platform {

std::filesystem::path modulePath() {
    constexpr DWORD kLongestPath = 1024;
    constexpr DWORD kByAddress =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    HMODULE moduleHandle = nullptr;
    if (GetModuleHandleExW(kByAddress, reinterpret_cast<LPCWSTR>(&modulePath), &moduleHandle) == 0) {
        return {};
    }
    std::array<wchar_t, kLongestPath> path{};
    return std::wstring_view(path.data(), GetModuleFileNameW(moduleHandle, path.data(), kLongestPath));
}

std::string pathToText(const std::filesystem::path& path) {
    return wideToAnsi(path.native());
}

std::filesystem::path pathFromText(std::string_view text) {
    return ansiToWide(text);
}

} // namespace kelcam2::platform
