// What happens when the library is loaded and unloaded. No thread starts and no file is touched at load.
#include "platform/lifetime.h"
#include "producer/api/frame.h"
#include "producer/api/library.h"
#include "trace/debug_trace.h"
#include "trace/trace.h"

namespace {

using namespace KHFramework::Debug;

void attachLibrary() {
    moduleTrace().setLevelMask(TraceMaskError | TraceMaskWarning | TraceMaskInformation);
    moduleTrace().setOptions(TraceOptionTimestamp | TraceOptionPrefix | TraceOptionNewline);
}

// Runs before any process-wide object is destroyed, and leaves no thread and no socket.
void unloadLibrary() {
    kelcam2::platform::beginUnload();
    moduleTrace().enable(false);
    kelcam2::guarded(kelcam2::closeLibrary);
}

} // namespace

#ifdef _WIN32

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, void* processIsEnding) {
    if (reason == DLL_PROCESS_ATTACH) {
        attachLibrary();
    } else if (reason == DLL_PROCESS_DETACH && processIsEnding == nullptr) {
        unloadLibrary();
    }
    return TRUE;
}

#else

namespace {

// dlclose() runs onDetach() before the static destructors; exit() runs it after them.
bool processIsEnding = false;

struct Attachment {
    Attachment() { attachLibrary(); }
    ~Attachment() {
        processIsEnding = true;
        // Our threads run on to the very end, while the objects behind the host's callback go.
        kelcam2::traceCallback = nullptr;
    }
} attachment;

__attribute__((destructor)) void onDetach() {
    if (!processIsEnding) {
        unloadLibrary();
    }
}

} // namespace

#endif
