/*
 * Answers the GenTL queries about one interface from its names, its parent handle and its device
 * list. Each reply goes through the caller's buffer and size, with a null buffer asking for the
 * size alone. The device queries find the device by index or ID and pass the request on to its
 * DevGetInfo(). The device count is refused until the derived class has called markListUpdated(),
 * while the lookups by index and ID don't check this. Closing leaves that flag as it is.
 */
#include "producer/modules/interface/interface_base.h"

#include "platform/text.h"
#include "producer/descriptions/descriptions.h"
#include "trace/trace.h"

namespace kelcam2 {
namespace {

// A null failureLabel makes ReadPort() trace a failed read in the same line as a successful one,
// under "Iface".
constexpr PortWording kWording{.traceLabel = "Iface",
                               .failureLabel = nullptr,
                               .closedReadText = "Interface module is not opened.",
                               .closedWriteText = "Interface module is not opened."};

} // namespace

// The base is built before the members, so it still reads the full id; the move into id_ comes
// after it. The device list takes handle(), which also needs the base to exist first.
CInterfaceBase::CInterfaceBase(std::string id, std::string displayName, TL_HANDLE parent)
    : CModulePort(HandleType::Interface, kWording, interfaceDescription(), id),
      id_(std::move(id)),
      displayName_(std::move(displayName)),
      parent_(parent) {}

void CInterfaceBase::close() {
    // First, so that no event can be registered behind the clean-up.
    open_ = false;
    unregisterAllEvents();
    devices_.closeAll();
    traceInfo("%s; close; called", displayName_);
}

GC_ERROR CInterfaceBase::GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) {
    // The vendor, the byte order and the access flags keep the defaults of PortIdentity, so the
    // port reports itself as little-endian, readable and writable.
    const PortIdentity identity{.id = id_,
                                .model = "kelcam2_gige.cti" + id_,
                                .module = TLInterfaceModuleName,
                                .portName = "InterfacePort"};
    return answerPortInfo(identity, command, reply);
}

GC_ERROR CInterfaceBase::IFGetInfo(INTERFACE_INFO_CMD command, const InfoReply& reply) const {
    using Self = const CInterfaceBase&;
    // The lambdas capture nothing, so the table can be constant and shared by all interfaces; the
    // object comes in as self.
    static constexpr InfoEntry<CInterfaceBase> kInfo[] = {
        {INTERFACE_INFO_ID, [](Self self) { return InfoValue::text(self.id_); }},
        {INTERFACE_INFO_DISPLAYNAME, [](Self self) { return InfoValue::text(self.displayName_); }},
        {INTERFACE_INFO_TLTYPE, [](Self) { return InfoValue::text(TLTypeGEVName); }},
    };
    const InfoValue value = lookUp(kInfo, command, *this, GC_ERR_NOT_IMPLEMENTED);
    // A command without an entry ends here, before answerInfo(), so that the last error carries
    // its own text.
    if (value.isFailure()) {
        traceError("%s; IFGetInfo; Unsupported IFInfo parameter.", displayName_);
        return fail(GC_ERR_NOT_IMPLEMENTED, "Unsupported IFInfo parameter");
    }
    const GC_ERROR result = answerInfo(displayName_, "IFGetInfo", command, value, reply);
    // Size queries, with a null buffer, leave no trace line.
    if (result == GC_ERR_SUCCESS && reply.buffer != nullptr) {
        traceInfo("%s; IFGetInfo; called for InfoCmd %d", displayName_, command);
    }
    return result;
}

GC_ERROR CInterfaceBase::IFGetParentTL(TL_HANDLE& system) const {
    system = parent_;
    return GC_ERR_SUCCESS;
}

GC_ERROR CInterfaceBase::IFGetNumDevices(std::uint32_t& count) const {
    // Tells "not searched yet" apart from "searched and found nothing", which succeeds with 0. On
    // refusal count stays untouched.
    if (!listUpdated_) {
        return GC_ERR_NOT_AVAILABLE;
    }
    count = static_cast<std::uint32_t>(devices_.size());
    traceInfo("%s; IFGetNumDevices; %d", displayName_, count);
    return GC_ERR_SUCCESS;
}

GC_ERROR CInterfaceBase::IFGetDeviceID(std::uint32_t index, char* id, size_t* size) const {
    // Stands when the index finds no device. With 2 devices, index 2 gives GC_ERR_INVALID_INDEX; a
    // device that is found but fails replaces it with its own code.
    GC_ERROR result = GC_ERR_INVALID_INDEX;
    if (const auto device = devices_.at(index)) {
        result = device->DevGetInfo(DEVICE_INFO_ID, {nullptr, id, size});
        if (result == GC_ERR_SUCCESS) {
            if (id != nullptr) {
                traceInfo("%s; IFGetDeviceID; %s", displayName_, id);
            }
            return result;
        }
        traceError("%s; IFGetDeviceID; getInfo failed with %d", displayName_, result);
    }
    return fail(result, "IFGetDeviceID",
                formatString("Index %u not valid. Size of device list %llu", index, devices_.size()));
}

GC_ERROR CInterfaceBase::IFGetDeviceInfo(const char* deviceId, DEVICE_INFO_CMD command,
                                         const InfoReply& reply) const {
    // A buffer that can hold nothing is refused before the lookup, so this wins over an unknown
    // ID. The size is read only when there is a buffer, and must then be a valid pointer.
    if (reply.buffer != nullptr && *reply.size == 0) {
        return GC_ERR_INVALID_PARAMETER;
    }
    const auto device = devices_.findDevice(deviceId);
    if (!device) {
        return fail(GC_ERR_INVALID_ID, "IFGetDeviceInfo", formatString("DeviceID '%s' not valid.", deviceId));
    }
    const GC_ERROR result = device->DevGetInfo(command, reply);
    // A failed query for the handle is returned like the others but not traced as an error.
    if (result != GC_ERR_SUCCESS && command != KELCAM2_DEVICE_INFO_HANDLE) {
        traceError("%s; IFGetDeviceInfo; getInfo failed with %d", displayName_, result);
    } else if (result == GC_ERR_SUCCESS && reply.buffer != nullptr) {
        traceInfo("%s; IFGetDeviceInfo; of device %s", displayName_, deviceId);
    }
    return result;
}

} // namespace kelcam2
