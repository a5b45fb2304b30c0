// Wine converts to and from UTF-8 with flags that Windows refuses. In this program the system's two
// conversions are led through here, and refuse them as Windows does.
#include <windows.h>

// NOLINTBEGIN(bugprone-reserved-identifier, readability-identifier-naming)
extern "C" {

extern decltype(&WideCharToMultiByte) __real___imp_WideCharToMultiByte;
extern decltype(&MultiByteToWideChar) __real___imp_MultiByteToWideChar;

constinit decltype(&WideCharToMultiByte) __wrap___imp_WideCharToMultiByte =
    [](UINT codePage, DWORD flags, LPCWCH text, int length, LPSTR target, int size, LPCCH defaultCharacter,
       LPBOOL usedDefault) -> int {
    if (codePage == CP_UTF8 && (flags & ~WC_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (codePage == CP_UTF8 && (defaultCharacter != nullptr || usedDefault != nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return __real___imp_WideCharToMultiByte(codePage, flags, text, length, target, size, defaultCharacter,
                                            usedDefault);
};

constinit decltype(&MultiByteToWideChar) __wrap___imp_MultiByteToWideChar =
    [](UINT codePage, DWORD flags, LPCCH text, int length, LPWSTR target, int size) -> int {
    if (codePage == CP_UTF8 && (flags & ~MB_ERR_INVALID_CHARS) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return __real___imp_MultiByteToWideChar(codePage, flags, text, length, target, size);
};

} // extern "C"
// NOLINTEND(bugprone-reserved-identifier, readability-identifier-naming)
