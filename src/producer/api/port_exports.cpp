// The exports that reach the port of any module.
#include <utility>

#include "producer/api/frame.h"

using namespace kelcam2;

namespace {

// The module stays alive for the call.
template <class Body>
[[nodiscard]] GC_ERROR withPort(CallName call, PORT_HANDLE handle, bool argumentsAreValid, Body body) {
    return initialised(call, argumentsAreValid, [&](CTL&) -> GC_ERROR {
        // Every kind of handle but an event passes. The test must capture nothing, because
        // AcceptedTypes is a plain function pointer. HandleUse casts the handle straight from
        // void* to IPort*, so the address registered for these kinds must be that of the object's
        // IPort part.
        const auto port =
            HandleUse<IPort>::of(handle, [](HandleType type) { return type != HandleType::Event; });
        // An unknown handle, one being withdrawn and an event all end here alike. The hold is a
        // local of this lambda, so it outlasts the body.
        return port ? body(*port) : GC_ERR_INVALID_HANDLE;
    });
}

// A buffer comes with a size, and no buffer without one.
bool isValidAccess(const void* buffer, const size_t* size) {
    // Null with size 0 passes and so does a buffer with size 4, while null with size 4 and a
    // buffer with size 0 are refused. The size pointer is tested first because the rest reads
    // through it.
    return size != nullptr && (buffer != nullptr) == (*size != 0);
}

template <class Access>
[[nodiscard]] GC_ERROR accessStacked(CallName call, Access access, PORT_HANDLE handle,
                                     PORT_REGISTER_STACK_ENTRY* entries, size_t* count) {
    // A missing count is refused before all else, even before GCInitLib.
    if (count == nullptr && systemObject() == nullptr) {
        return GC_ERR_INVALID_PARAMETER;
    }
    // The count is input and output in one. If 5 comes in, requested becomes 5 and the consumer's
    // count 0, so a call refused further on, say for a bad handle, reports no entries done.
    const size_t requested = count != nullptr ? std::exchange(*count, 0) : 0;
    return withPort(call, handle, count != nullptr && entries != nullptr, [&](IPort& port) {
        // Reading through count relies on the null test in the arguments given to withPort.
        return (port.*access)({entries, requested}, *count);
    });
}

} // namespace

GC_ERROR GC_CALLTYPE GCReadPort(PORT_HANDLE hPort, uint64_t iAddress, void* pBuffer, size_t* piSize) {
    return withPort(__func__, hPort, isValidAccess(pBuffer, piSize),
                    [&](IPort& port) { return port.ReadPort(iAddress, pBuffer, piSize); });
}

GC_ERROR GC_CALLTYPE GCWritePort(PORT_HANDLE hPort, uint64_t iAddress, const void* pBuffer, size_t* piSize) {
    return withPort(__func__, hPort, isValidAccess(pBuffer, piSize),
                    [&](IPort& port) { return port.WritePort(iAddress, pBuffer, piSize); });
}

// Neither pointer is judged here, so the port receives both as given, null included.
GC_ERROR GC_CALLTYPE GCGetPortURL(PORT_HANDLE hPort, char* sURL, size_t* piSize) {
    return withPort(__func__, hPort, true, [&](IPort& port) { return port.GetPortURL(sURL, piSize); });
}

GC_ERROR GC_CALLTYPE GCGetNumPortURLs(PORT_HANDLE hPort, uint32_t* piNumURLs) {
    return withPort(__func__, hPort, piNumURLs != nullptr,
                    [&](IPort& port) { return port.GetNumPortURLs(*piNumURLs); });
}

// pBuffer may be null for a size query, so only the type and size pointers are tested.
GC_ERROR GC_CALLTYPE GCGetPortInfo(PORT_HANDLE hPort, PORT_INFO_CMD iInfoCmd, INFO_DATATYPE* piType,
                                   void* pBuffer, size_t* piSize) {
    return withPort(__func__, hPort, areGiven({piType, piSize}), [&](IPort& port) {
        return port.GetPortInfo(iInfoCmd, {piType, pBuffer, piSize});
    });
}

GC_ERROR GC_CALLTYPE GCGetPortURLInfo(PORT_HANDLE hPort, uint32_t iURLIndex, URL_INFO_CMD iInfoCmd,
                                      INFO_DATATYPE* piType, void* pBuffer, size_t* piSize) {
    return withPort(__func__, hPort, areGiven({piType, piSize}), [&](IPort& port) {
        return port.GetPortURLInfo(iURLIndex, iInfoCmd, {piType, pBuffer, piSize});
    });
}

GC_ERROR GC_CALLTYPE GCReadPortStacked(PORT_HANDLE hPort, PORT_REGISTER_STACK_ENTRY* pEntries,
                                       size_t* piNumEntries) {
    return accessStacked(__func__, &IPort::ReadPortStacked, hPort, pEntries, piNumEntries);
}

GC_ERROR GC_CALLTYPE GCWritePortStacked(PORT_HANDLE hPort, PORT_REGISTER_STACK_ENTRY* pEntries,
                                        size_t* piNumEntries) {
    return accessStacked(__func__, &IPort::WritePortStacked, hPort, pEntries, piNumEntries);
}
