// What happens when the library is loaded and unloaded.
#include "platform/lifetime.h"

namespace {

void unloadLibrary() {
    kelcam2::platform::beginUnload();
}

} // namespace

#ifdef _WIN32

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, void* processIsEnding) {
    if (reason == DLL_PROCESS_DETACH && processIsEnding == nullptr) {
        unloadLibrary();
    }
    return TRUE;
}

#else

namespace {

// dlclose() runs the destructor function below before the static destructors; exit() runs it after them.
bool processIsEnding = false;

struct ExitWatch {
    ~ExitWatch() { processIsEnding = true; }
} exitWatch;

__attribute__((destructor)) void onDetach() {
    if (!processIsEnding) {
        unloadLibrary();
    }
}

} // namespace

#endif
