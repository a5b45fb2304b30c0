/*
 * Opens and closes a camera and keeps its control client, display name and heartbeat in step. An
 * open takes the requested access, finds the XML locations, and with control also switches the
 * protocol options on and starts the heartbeat; only then is the port marked open. A close runs
 * the other way: the port is marked closed first, then the heartbeat stops, the options are
 * restored and the privilege is given back. The client can be exchanged at run time, so methods
 * work on a shared copy fetched under mutex_.
 */
#include "producer/modules/device/remote_device.h"

#include <algorithm>
#include <array>

#include "producer/modules/device/privilege.h"
#include "producer/modules/device/protocol_options.h"
#include "producer/modules/device/xml_location.h"
#include "trace/trace.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

bool isZt5Camera(const EvisionDevice& client) {
    return client.makerPrefixMatch() && client.getManufacturerInfo().find("/Z5") != std::string::npos;
}

std::string discoveredName(const EvisionDevice& client) {
    const std::string name = client.getUserDefinedName();
    return name.empty() ? client.getModelName() : name;
}

std::optional<std::string> readUserDefinedName(EvisionDevice& client) {
    std::array<std::uint8_t, bootstrap::kUserDefinedNameSize> name{};
    if (client.readMem(bootstrap::kUserDefinedName, name) != EV_OK) {
        return std::nullopt;
    }
    // A name that fills the whole field has no terminating zero; the search then ends at end() and
    // the full field is taken.
    return std::string(name.begin(), std::ranges::find(name, 0));
}

} // namespace

// The base and zt5ChunkMode_ read the parameter before it is moved into client_, and displayName_
// reads client_ afterwards. This relies on the order in which the members are declared.
CRemoteDevice::CRemoteDevice(std::shared_ptr<EvisionDevice> client, const StreamList& streams)
    : CRemoteDeviceBase(client->getMac(), client->getManufacturerName(), client->getModelName()),
      streams_(streams),
      zt5ChunkMode_(isZt5Camera(*client)),
      client_(std::move(client)),
      displayName_(discoveredName(*client_)) {
    if (zt5ChunkMode_) {
        traceInfo(
            "RemoteDevice; open; Support for chunk mode of Kelmor ZT5 based cameras is activated. "
            "Manufacturer info: %s",
            client_->getManufacturerInfo());
    }
    traceInfo("%s; ctor; called", displayName_);
}

CRemoteDevice::~CRemoteDevice() {
    close();
}

GC_ERROR CRemoteDevice::open(DEVICE_ACCESS_FLAGS access, std::optional<std::uint16_t> switchoverKey) {
    const auto client = getEvisionDevice();
    const auto outcome = takeAccess(*client, access, switchoverKey);
    if (const auto* refusal = std::get_if<Refusal>(&outcome)) {
        return fail(refusal->code, "open", refusal->text);
    }
    const auto state = std::get<RemoteAccessState>(outcome);
    std::vector<PortUrlRecord> urls = findXmlLocations(*client);

    const ProtocolOptions options(*client, traceName());
    if (isInControl(state)) {
        options.enable();
        enableHeartbeat(!options.isHeartbeatDisabled());
        if (!startHeartbeat(options.readHeartbeatTimeout())) {
            releaseControl();
            return fail(GC_ERR_ERROR, "open", "Starting the heartbeat thread failed.");
        }
    }
    options.adoptPendingTimeout();
    markOpen(state, std::move(urls));
    return GC_ERR_SUCCESS;
}

void CRemoteDevice::close() {
    if (!isOpen()) {
        return;
    }
    // markClosed() hands back the access held until now, so a camera opened without control is not
    // sent a release.
    if (isInControl(markClosed())) {
        releaseControl();
    }
    getEvisionDevice()->closeAllChannels();
}

void CRemoteDevice::releaseControl() {
    {
        // During a close the access state is already reset, so a write waiting for this lock finds
        // no control and leaves the timeout alone.
        const std::lock_guard lock(heartbeatMutex_);
        heartbeat_.stop();
    }
    const auto client = getEvisionDevice();
    try {
        ProtocolOptions(*client, traceName()).restore();
    } catch (const std::bad_alloc&) {
        // The options stay on; the privilege is given back all the same.
    }
    // A camera that misses the release lets the privilege expire with the heartbeat.
    (void)client->writeCCP(bootstrap::kNoPrivilege);
}

DEVICE_ACCESS_STATUS CRemoteDevice::getAccessStatus() const {
    return isOpen() ? DEVICE_ACCESS_STATUS_NOACCESS : probeAccess(*getEvisionDevice());
}

// While open, the camera itself is asked: a failed read gives an empty string, an empty name gives
// the latest one known. The read runs outside mutex_, so a slow camera does not hold up
// getEvisionDevice().
std::string CRemoteDevice::getDisplayName() const {
    const auto client = getEvisionDevice();
    if (!isOpen()) {
        return discoveredName(*client);
    }
    const auto name = readUserDefinedName(*client);
    if (!name) {
        return {};
    }
    const std::lock_guard lock(mutex_);
    if (!name->empty()) {
        displayName_ = *name;
    }
    return displayName_;
}

std::string CRemoteDevice::getSerialNumber() const {
    return getEvisionDevice()->getSerialNumber();
}

std::shared_ptr<EvisionDevice> CRemoteDevice::getEvisionDevice() const {
    const std::lock_guard lock(mutex_);
    return client_;
}

std::shared_ptr<EvisionDevice> CRemoteDevice::setEvisionDevice(std::shared_ptr<EvisionDevice> client) {
    const std::lock_guard lock(mutex_);
    // After the swap the parameter holds the old client, and calls that still have their own copy
    // can finish with it.
    client_.swap(client);
    return client;
}

std::string CRemoteDevice::traceName() const {
    const std::lock_guard lock(mutex_);
    return displayName_;
}

bool CRemoteDevice::startHeartbeat(std::optional<std::uint32_t> timeoutMs) {
    const std::lock_guard lock(heartbeatMutex_);
    if (!heartbeat_.start()) {
        return false;
    }
    // Set directly, because open() has not yet recorded the access and setHeartbeatTimeout() would
    // ignore the value. Without a value the thread keeps the timeout it has.
    if (timeoutMs) {
        heartbeat_.setTimeout(*timeoutMs);
    }
    return true;
}

void CRemoteDevice::setHeartbeatTimeout(std::uint32_t ms) {
    const std::lock_guard lock(heartbeatMutex_);
    if (hasControlAccess()) {
        heartbeat_.setTimeout(ms);
    }
}

void CRemoteDevice::enableHeartbeat(bool on) {
    if (on) {
        heartbeat_.enable();
    } else {
        heartbeat_.disable();
    }
}

} // namespace kelcam2
