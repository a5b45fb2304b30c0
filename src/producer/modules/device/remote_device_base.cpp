/*
 * Answers the GenTL queries about a camera and keeps the open state that the derived class reports
 * through markOpen() and markClosed(). Port and URL queries check that state first, while
 * getInfo() works from a table of commands and needs no open. The description records are guarded
 * by a mutex and handed out as copies, so a query works on one consistent list even if another
 * open replaces it meanwhile. The open flag and the access state are separate atomics, which makes
 * the order in which they are set matter.
 */
#include "producer/modules/device/remote_device_base.h"

#include "trace/trace.h"

namespace kelcam2 {
namespace {

using Remote = const CRemoteDeviceBase&;

// A new command needs only a row here. The values are computed by the virtual getters on request,
// so the display name and the access status can cost an exchange with the camera.
constexpr InfoEntry<CRemoteDeviceBase> kDeviceInfo[] = {
    {DEVICE_INFO_VENDOR, [](Remote remote) { return InfoValue::text(remote.getVendor()); }},
    {DEVICE_INFO_MODEL, [](Remote remote) { return InfoValue::text(remote.getModel()); }},
    {DEVICE_INFO_TLTYPE, [](Remote) { return InfoValue::text(TLTypeGEVName); }},
    {DEVICE_INFO_DISPLAYNAME, [](Remote remote) { return InfoValue::text(remote.getDisplayName()); }},
    {DEVICE_INFO_ACCESS_STATUS, [](Remote remote) { return InfoValue::int32(remote.getAccessStatus()); }},
    {DEVICE_INFO_SERIAL_NUMBER, [](Remote remote) { return InfoValue::text(remote.getSerialNumber()); }},
};

} // namespace

CRemoteDeviceBase::CRemoteDeviceBase(std::string id, std::string vendor, std::string model)
    : CGenTLPort(HandleType::RemoteDevice),
      id_(std::move(id)),
      vendor_(std::move(vendor)),
      model_(std::move(model)) {
    traceInfo("CRemoteDevice; ctor; called");
}

// The access state is read once, so that readable and writable describe the same moment. With
// deviceModeUnlocked set, a closed port answers too: before the first open it is not readable,
// after a close it is, since markClosed() leaves ReadOnly.
GC_ERROR CRemoteDeviceBase::GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) {
    if (!isOpen() && !deviceModeUnlocked) {
        return GC_ERR_INVALID_HANDLE;
    }
    const RemoteAccessState state = accessState();
    const PortIdentity identity{.id = id_,
                                .vendor = vendor_,
                                .model = model_,
                                .module = "Device",
                                .portName = "Device",
                                .bigEndian = true,
                                .readable = state != RemoteAccessState::NeverOpened,
                                .writable = isInControl(state)};
    return answerPortInfo(identity, command, reply);
}

GC_ERROR CRemoteDeviceBase::GetPortURL(char* urls, size_t* size) {
    if (!isOpen()) {
        return GC_ERR_NOT_INITIALIZED;
    }
    std::vector<std::string> texts;
    // The loop runs over a copy, so moving the texts out leaves urls_ intact for the next query.
    for (PortUrlRecord& record : urlRecords()) {
        texts.push_back(std::move(record.url));
    }
    return SetReturnParam({nullptr, urls, size}, texts);
}

GC_ERROR CRemoteDeviceBase::GetNumPortURLs(std::uint32_t& count) {
    if (!isOpen()) {
        return GC_ERR_NOT_INITIALIZED;
    }
    count = static_cast<std::uint32_t>(urlRecords().size());
    return GC_ERR_SUCCESS;
}

GC_ERROR CRemoteDeviceBase::GetPortURLInfo(std::uint32_t index, URL_INFO_CMD command,
                                           const InfoReply& reply) {
    if (!isOpen()) {
        return GC_ERR_NOT_INITIALIZED;
    }
    // The bounds check and the access use the same copy. An index equal to the number of records
    // is already out of range.
    const std::vector<PortUrlRecord> records = urlRecords();
    const UrlInfoQuery query{"Interface Port(ID)", index, command};
    return index < records.size() ? query.answer(records[index], reply) : query.failNotImplemented();
}

GC_ERROR CRemoteDeviceBase::getInfo(DEVICE_INFO_CMD command, const InfoReply& reply) const {
    const InfoValue value = lookUp(kDeviceInfo, command, *this, GC_ERR_NOT_IMPLEMENTED);
    if (value.isFailure()) {
        traceError("CRemoteDevice; getInfo; Unsupported info parameter.");
        return fail(GC_ERR_NOT_IMPLEMENTED, "Unsupported info parameter");
    }
    return answerInfo("CRemoteDevice", "getInfo", command, value, reply);
}

void CRemoteDeviceBase::markOpen(RemoteAccessState state, std::vector<PortUrlRecord> urls) {
    const std::lock_guard lock(urlsMutex_);
    urls_ = std::move(urls);
    accessState_ = state;
    // Set last, so that a thread which sees the port open also finds its access state and records.
    connected_ = true;
}

// The flag falls first, so new port calls are refused before the access is reset. The exchange
// returns the old access in one step, so of two callers only one can receive control. The records
// stay until the next open.
RemoteAccessState CRemoteDeviceBase::markClosed() {
    connected_ = false;
    return accessState_.exchange(RemoteAccessState::ReadOnly);
}

GC_ERROR CRemoteDeviceBase::reportError(GC_ERROR code, const char* operation) {
    switch (code) {
    case GC_ERR_SUCCESS:
        return code;
    case GC_ERR_TIMEOUT:
        return fail(code, "Timeout. Maybe the device is not reachable");
    case GC_ERR_IO:
        return fail(code, "Control Channel is locked. Maybe the device is not reachable.");
    default:
        return fail(code, std::string(operation) + " failed.");
    }
}

std::vector<PortUrlRecord> CRemoteDeviceBase::urlRecords() const {
    const std::lock_guard lock(urlsMutex_);
    return urls_;
}

} // namespace kelcam2
