// The exports of the library as a whole and of the system module.
#include "kelcam2/extensions.h"
#include "producer/api/frame.h"
#include "producer/modules/system/system.h"

using namespace kelcam2;

namespace {

// Serves the exports that take a system handle. GCGetInfo, TLOpen and TLCreateTestInterface go
// through initialised instead, which hands them the system module without a handle lookup here.
template <class Body>
[[nodiscard]] GC_ERROR withSystem(CallName call, void* handle, RequiredPointers pointers, Body body) {
    return withOpenModule<CTL, HandleType::System>(call, handle, pointers, body);
}

} // namespace

GC_ERROR GC_CALLTYPE GCInitLib() {
    // This cannot go through initialised, which hands its body a system module that does not exist
    // yet. A second call without a close between gets GC_ERR_RESOURCE_IN_USE from initLibrary.
    return guarded(initLibrary);
}

GC_ERROR GC_CALLTYPE GCCloseLib() {
    // closeLibrary itself answers GC_ERR_NOT_INITIALIZED when no system module is published. It
    // also drops the last errors of all threads.
    return guarded(closeLibrary);
}

GC_ERROR GC_CALLTYPE GCGetInfo(TL_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pBuffer, size_t* piSize) {
    // No handle is involved, so a consumer can ask this before TLOpen. The query is the same one
    // that TLGetInfo makes.
    return initialised(__func__, areGiven({piType, piSize}), [&](CTL& system) {
        return system.TLGetInfo(iInfoCmd, {piType, pBuffer, piSize});
    });
}

// It tells the last error and sets none, not even for its own refusals and failures: that would hide the
// error that its caller asks for.
GC_ERROR GC_CALLTYPE GCGetLastError(GC_ERROR* piErrorCode, char* sErrText, size_t* piSize) {
    if (systemObject() == nullptr) {
        return GC_ERR_NOT_INITIALIZED;
    }
    // With a null sErrText, getLastError stores only the size needed and leaves piErrorCode alone.
    // A thread without an error needs 9 bytes, for "No Error" and its terminator.
    return areGiven({piErrorCode, piSize}) ? getLastError(piErrorCode, sErrText, piSize)
                                           : GC_ERR_INVALID_PARAMETER;
}

GC_ERROR GC_CALLTYPE TLOpen(TL_HANDLE* phTL) {
    return initialised(__func__, phTL != nullptr, [&](CTL& system) {
        // When the open is refused, phTL keeps what it held.
        if (!system.TLOpen()) {
            return GC_ERR_RESOURCE_IN_USE;
        }
        *phTL = system.handle();
        return GC_ERR_SUCCESS;
    });
}

GC_ERROR GC_CALLTYPE TLClose(TL_HANDLE hTL) {
    return withSystem(__func__, hTL, {}, [&](CTL& system) { return system.TLClose(); });
}

GC_ERROR GC_CALLTYPE TLGetInfo(TL_HANDLE hTL, TL_INFO_CMD iInfoCmd, INFO_DATATYPE* piType, void* pBuffer,
                               size_t* piSize) {
    return withSystem(__func__, hTL, {piType, piSize}, [&](CTL& system) {
        return system.TLGetInfo(iInfoCmd, {piType, pBuffer, piSize});
    });
}

GC_ERROR GC_CALLTYPE TLGetNumInterfaces(TL_HANDLE hTL, uint32_t* piNumIfaces) {
    return withSystem(__func__, hTL, {piNumIfaces},
                      [&](CTL& system) { return system.TLGetNumInterfaces(*piNumIfaces); });
}

GC_ERROR GC_CALLTYPE TLGetInterfaceID(TL_HANDLE hTL, uint32_t iIndex, char* sIfaceID, size_t* piSize) {
    return withSystem(__func__, hTL, {piSize},
                      [&](CTL& system) { return system.TLGetInterfaceID(iIndex, sIfaceID, piSize); });
}

// sIfaceID is not in the required list, so a null ID is left for the module to answer.
GC_ERROR GC_CALLTYPE TLGetInterfaceInfo(TL_HANDLE hTL, const char* sIfaceID, INTERFACE_INFO_CMD iInfoCmd,
                                        INFO_DATATYPE* piType, void* pBuffer, size_t* piSize) {
    return withSystem(__func__, hTL, {piType, piSize}, [&](CTL& system) {
        return system.TLGetInterfaceInfo(sIfaceID, iInfoCmd, {piType, pBuffer, piSize});
    });
}

GC_ERROR GC_CALLTYPE TLOpenInterface(TL_HANDLE hTL, const char* sIfaceID, IF_HANDLE* phIface) {
    return withSystem(__func__, hTL, {sIfaceID, phIface},
                      [&](CTL& system) { return system.TLOpenInterface(sIfaceID, *phIface); });
}

// GenTL's signature brings a timeout, but the module's update takes none, so the parameter stays
// unnamed. pbChanged may be null and is handed on as a pointer.
GC_ERROR GC_CALLTYPE TLUpdateInterfaceList(TL_HANDLE hTL, bool8_t* pbChanged, uint64_t /*iTimeout*/) {
    return withSystem(__func__, hTL, {},
                      [&](CTL& system) { return system.TLUpdateInterfaceList(pbChanged); });
}

// The system module need not be open for this one.
GC_ERROR GC_CALLTYPE TLCreateTestInterface(TL_HANDLE hTL, const char* sDescription, IF_HANDLE* phIface) {
    // The arguments are reported as valid because the body judges them itself, after the handle.
    return initialised(__func__, true, [&](CTL& system) -> GC_ERROR {
        // Comparing addresses is enough, since there is one system module, and hTL is not
        // dereferenced.
        if (hTL != system.handle()) {
            return GC_ERR_INVALID_HANDLE;
        }
        // With a wrong handle and a null pointer together, the consumer gets
        // GC_ERR_INVALID_HANDLE, because this test comes second.
        return areGiven({sDescription, phIface}) ? system.TLCreateTestInterface(sDescription, *phIface)
                                                 : GC_ERR_INVALID_PARAMETER;
    });
}
