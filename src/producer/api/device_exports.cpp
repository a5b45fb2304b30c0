// The exports of the device module.
#include "producer/api/frame.h"
#include "producer/modules/device/device.h"

using namespace kelcam2;

namespace {

// Ties the frame to device handles. The bodies dereference their output pointers, which is sound
// only because each of those is listed in `pointers` and the body runs after that list has been
// checked.
template <class Body>
[[nodiscard]] GC_ERROR withDevice(CallName call, void* handle, RequiredPointers pointers, Body body) {
    return withOpenModule<CDevice, HandleType::Device>(call, handle, pointers, body);
}

} // namespace

GC_ERROR GC_CALLTYPE DevGetPort(DEV_HANDLE hDevice, PORT_HANDLE* phRemoteDevice) {
    return withDevice(__func__, hDevice, {phRemoteDevice},
                      [&](CDevice& device) { return device.DevGetPort(*phRemoteDevice); });
}

GC_ERROR GC_CALLTYPE DevGetNumDataStreams(DEV_HANDLE hDevice, uint32_t* piNumDataStreams) {
    return withDevice(__func__, hDevice, {piNumDataStreams},
                      [&](CDevice& device) { return device.DevGetNumDataStreams(*piNumDataStreams); });
}

GC_ERROR GC_CALLTYPE DevGetDataStreamID(DEV_HANDLE hDevice, uint32_t iIndex, char* sDataStreamID,
                                        size_t* piSize) {
    // Only piSize is listed as required, so a null sDataStreamID is no error here and reaches the
    // device as it is.
    return withDevice(__func__, hDevice, {piSize}, [&](CDevice& device) {
        return device.DevGetDataStreamID(iIndex, sDataStreamID, piSize);
    });
}

GC_ERROR GC_CALLTYPE DevOpenDataStream(DEV_HANDLE hDevice, const char* sDataStreamID,
                                       DS_HANDLE* phDataStream) {
    // With a bad handle and a null sDataStreamID the answer is GC_ERR_INVALID_HANDLE, since the
    // pointers are looked at only for an open device.
    return withDevice(__func__, hDevice, {sDataStreamID, phDataStream}, [&](CDevice& device) {
        return device.DevOpenDataStream(sDataStreamID, *phDataStream);
    });
}

GC_ERROR GC_CALLTYPE DevGetInfo(DEV_HANDLE hDevice, DEVICE_INFO_CMD iInfoCmd, INFO_DATATYPE* piType,
                                void* pBuffer, size_t* piSize) {
    // pBuffer is left out of the list, so a null one is passed on, together with the type and size
    // pointers.
    return withDevice(__func__, hDevice, {piType, piSize}, [&](CDevice& device) {
        return device.DevGetInfo(iInfoCmd, {piType, pBuffer, piSize});
    });
}

GC_ERROR GC_CALLTYPE DevClose(DEV_HANDLE hDevice) {
    // An empty list passes areGiven(), so the handle alone decides whether DevClose() is reached.
    return withDevice(__func__, hDevice, {}, [&](CDevice& device) { return device.DevClose(); });
}

GC_ERROR GC_CALLTYPE DevGetParentIF(DEV_HANDLE hDevice, IF_HANDLE* phIface) {
    return withDevice(__func__, hDevice, {phIface},
                      [&](CDevice& device) { return device.DevGetParentIF(*phIface); });
}
