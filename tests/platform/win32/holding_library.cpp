// A library that holds another one, as the producer holds the filter drivers' control libraries, and lets
// go of it when it is told or in its DllMain, as a consumer's library may close the producer in its own.
#include <windows.h>

#include <memory>

#include "platform/shared_library.h"

namespace {

std::unique_ptr<kelcam2::platform::SharedLibrary> held;

} // namespace

extern "C" __declspec(dllexport) void holdLibrary(const wchar_t* folder, const char* fileName) {
    held = std::make_unique<kelcam2::platform::SharedLibrary>(folder, fileName);
}

extern "C" __declspec(dllexport) void releaseLibrary() {
    held.reset();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, void* processIsEnding) {
    if (reason == DLL_PROCESS_DETACH && processIsEnding == nullptr) {
        held.reset();
    }
    return TRUE;
}
