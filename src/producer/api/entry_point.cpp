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
    // Nobody is there to hear the result, which is a refusal when the consumer closed the library itself.
    (void)kelcam2::guarded(kelcam2::closeLibrary);
}

} // namespace

#ifdef _WIN32

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, void* processIsEnding) {
    if (reason == DLL_PROCESS_ATTACH) {
        attachLibrary();
    } else if (reason == DLL_PROCESS_DETACH && processIsEnding == nullptr) {
        unloadLibrary();
    } else if (reason == DLL_PROCESS_DETACH) {
        // A consumer's library may still close its modules, and would wait for threads that are dead.
        kelcam2::abandonLibrary();
    }
    return TRUE;
}

// The statically linked runtime takes a TLS index and a memory reserve at every load, and keeps them. A
// host that reloads the library would run out of indices after a thousand times, and be aborted. So the
// linker leads the runtime's one TlsAlloc() through here, and makes enterLibrary() the entry point.
// NOLINTBEGIN(bugprone-reserved-identifier, readability-identifier-naming)
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" {

BOOL WINAPI DllMainCRTStartup(HINSTANCE module, DWORD reason, void* processIsEnding);

static DWORD runtimeTlsIndex = TLS_OUT_OF_INDEXES;
extern decltype(&TlsAlloc) __real___imp_TlsAlloc;
constinit decltype(&TlsAlloc) __wrap___imp_TlsAlloc = [] {
    return runtimeTlsIndex = __real___imp_TlsAlloc();
};

BOOL WINAPI enterLibrary(HINSTANCE module, DWORD reason, void* processIsEnding) {
    const BOOL result = DllMainCRTStartup(module, reason, processIsEnding);
    if (reason == DLL_PROCESS_DETACH && processIsEnding == nullptr) {
        __gnu_cxx::__freeres();
        TlsFree(runtimeTlsIndex);
    }
    return result;
}

} // extern "C"
// NOLINTEND(bugprone-reserved-identifier, readability-identifier-naming)

#else

#include <dlfcn.h>

namespace {

// dlclose() runs onDetach() before the static destructors; exit() runs it after them.
bool processIsEnding = false;

// A destructor of the host may still call dlclose(), which must not take the code from under our threads.
void stayLoaded() {
    if (Dl_info self{}; dladdr(&processIsEnding, &self) != 0) {
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

struct Attachment {
    Attachment() { attachLibrary(); }
    ~Attachment() {
        if (kelcam2::platform::isUnloading()) {
            return;
        }
        processIsEnding = true;
        stayLoaded();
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
