// The exports of the interface module.
#include "producer/api/frame.h"
#include "producer/modules/interface/interface.h"

using namespace kelcam2;

namespace {

// Binds withOpenModule to the interface class and its handle type, so an export gives only its
// name, its handle, the pointers it cannot do without and the work to do. Body is a template
// parameter, so a lambda goes in as it is, without a std::function around it.
template <class Body>
[[nodiscard]] GC_ERROR withInterface(CallName call, void* handle, RequiredPointers pointers, Body body) {
    return withOpenModule<CInterface, HandleType::Interface>(call, handle, pointers, body);
}

} // namespace

GC_ERROR GC_CALLTYPE IFClose(IF_HANDLE hIface) {
    return withInterface(__func__, hIface, {}, [&](CInterface& iface) { return iface.close(); });
}

// The type and size pointers are required but pBuffer is not: a GenTL consumer passes a null
// buffer to ask for the size it needs.
GC_ERROR GC_CALLTYPE IFGetInfo(IF_HANDLE hIface, INTERFACE_INFO_CMD iInfoCmd, INFO_DATATYPE* piType,
                               void* pBuffer, size_t* piSize) {
    return withInterface(__func__, hIface, {piType, piSize}, [&](CInterface& iface) {
        return iface.IFGetInfo(iInfoCmd, {piType, pBuffer, piSize});
    });
}

// The body dereferences phSystem, so the pointer has to stay in the required list.
GC_ERROR GC_CALLTYPE IFGetParentTL(IF_HANDLE hIface, TL_HANDLE* phSystem) {
    return withInterface(__func__, hIface, {phSystem},
                         [&](CInterface& iface) { return iface.IFGetParentTL(*phSystem); });
}

GC_ERROR GC_CALLTYPE IFGetNumDevices(IF_HANDLE hIface, uint32_t* piNumDevices) {
    return withInterface(__func__, hIface, {piNumDevices},
                         [&](CInterface& iface) { return iface.IFGetNumDevices(*piNumDevices); });
}

// sIDeviceID may be null for a size query, so only piSize is required. The index goes to the
// module as it came.
GC_ERROR GC_CALLTYPE IFGetDeviceID(IF_HANDLE hIface, uint32_t iIndex, char* sIDeviceID, size_t* piSize) {
    return withInterface(__func__, hIface, {piSize},
                         [&](CInterface& iface) { return iface.IFGetDeviceID(iIndex, sIDeviceID, piSize); });
}

// pbChanged is left out of the required list and handed on as a pointer, not a reference, because
// it may be null here.
GC_ERROR GC_CALLTYPE IFUpdateDeviceList(IF_HANDLE hIface, bool8_t* pbChanged, uint64_t iTimeout) {
    return withInterface(__func__, hIface, {},
                         [&](CInterface& iface) { return iface.IFUpdateDeviceList(pbChanged, iTimeout); });
}

GC_ERROR GC_CALLTYPE IFGetDeviceInfo(IF_HANDLE hIface, const char* sDeviceID, DEVICE_INFO_CMD iInfoCmd,
                                     INFO_DATATYPE* piType, void* pBuffer, size_t* piSize) {
    return withInterface(__func__, hIface, {piType, piSize, sDeviceID}, [&](CInterface& iface) {
        return iface.IFGetDeviceInfo(sDeviceID, iInfoCmd, {piType, pBuffer, piSize});
    });
}

// Both the ID and the place for the new handle are required, since the body dereferences phDevice
// when it calls the module.
GC_ERROR GC_CALLTYPE IFOpenDevice(IF_HANDLE hIface, const char* sDeviceID, DEVICE_ACCESS_FLAGS iOpenFlags,
                                  DEV_HANDLE* phDevice) {
    return withInterface(__func__, hIface, {sDeviceID, phDevice}, [&](CInterface& iface) {
        return iface.IFOpenDevice(sDeviceID, iOpenFlags, *phDevice);
    });
}
