// A library that tells where it lies, so that a test can load it from a folder of its choice.
#include <cstddef>
#include <string>

#include "platform/module_path.h"

extern "C" __declspec(dllexport) std::size_t modulePathInto(wchar_t* buffer, std::size_t size) {
    const std::wstring path = kelcam2::platform::modulePath().native();
    path.copy(buffer, size);
    return path.size();
}
