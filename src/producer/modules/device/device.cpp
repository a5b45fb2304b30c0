#include "producer/modules/device/device.h"

#include "producer/modules/stream/stream.h"
#include "trace/trace.h"
#include "transport/address_text.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

// How long the camera waits for the acknowledge of an event, and how often it repeats the event.
constexpr std::uint32_t kMessageTimeoutMs = 10;
constexpr std::uint32_t kMessageRetries = 2;

} // namespace

CDevice::CDevice(std::shared_ptr<EvisionDevice> client, IF_HANDLE parent)
    : CDeviceBase(std::move(client), parent) {
    forceIp_.macToForce = readMacAddress();
    addRegisters(identityRegisters());
    addRegisters(addressRegisters());
    addRegisters(controlRegisters());
    addRegisters(streamRegisters());
}

CDevice::~CDevice() {
    DevClose();
}

GC_ERROR CDevice::open(DEVICE_ACCESS_FLAGS access) {
    const std::lock_guard lock(lifecycleMutex_);
    if (isOpen()) {
        return GC_ERR_RESOURCE_IN_USE;
    }
    const std::uint32_t key = switchoverKey_;
    const GC_ERROR result = getRemoteDevice().open(
        access, key != kNoKey ? std::optional(static_cast<std::uint16_t>(key)) : std::nullopt);
    if (result != GC_ERR_SUCCESS) {
        return result;
    }
    try {
        createStreams();
    } catch (...) {
        // Nobody could close a device that never opened, and its heartbeat would hold the camera for good.
        getRemoteDevice().close();
        throw;
    }
    setOpen(true);
    return GC_ERR_SUCCESS;
}

void CDevice::DevClose() {
    const std::lock_guard lock(lifecycleMutex_);
    if (!isOpen()) {
        return;
    }
    // First, so that no event can be registered behind the clean-up.
    setOpen(false);
    // The message channel and the streams need the privilege to close their channels on the camera.
    unregisterAllEvents();
    streams().replace({});
    getRemoteDevice().close();
    traceInfo("Device; DevClose; called");
}

void CDevice::createStreams() {
    const std::uint32_t count = getEvisionDevice()->getCapabilities().streamChannelCount;
    StreamList::Streams created;
    for (std::uint32_t channel = 0; channel < count; ++channel) {
        created.push_back(makeModule<CStream>(channel, *this));
    }
    streams().replace(std::move(created));
}

std::uint64_t CDevice::readMacAddress() const {
    return macToNumber(getEvisionDevice()->getMacAddress());
}

void CDevice::invalidateFeature(std::string_view name) {
    featureInvalidateEvent().fire(name);
}

void CDevice::setTLParamsLocked(std::uint32_t channel, bool locked) {
    // The camera has one such feature, and the first stream governs it.
    if (channel == 0 && disableTLParamsLocked_ == 0) {
        featureChangeEvent().fire(locked ? 1U : 0U);
    }
}

GC_ERROR CDevice::registerDeviceEvent(EVENT_HANDLE* handle) {
    EVENT_HANDLE created = nullptr;
    if (const GC_ERROR result = deviceEvent_.create(&created); result != GC_ERR_SUCCESS) {
        return result;
    }
    deviceEvent_.with([this](CEventDevEvent& event) { messageThread_.emplace(getRemoteDevice(), event); });
    // Without control the camera refuses the channel. The event is registered all the same, and stays silent.
    (void)getEvisionDevice()->openMessageChannel(kMessageTimeoutMs, kMessageRetries);
    if (!messageThread_->start()) {
        // The event was registered above, so it goes without a failure of its own.
        (void)unregisterDeviceEvent();
        return fail(GC_ERR_ERROR, "registerDeviceEvent", "Starting the message thread failed.");
    }
    *handle = created;
    return GC_ERR_SUCCESS;
}

GC_ERROR CDevice::unregisterDeviceEvent() {
    // The thread fires the event, so it ends first.
    messageThread_.reset();
    // The host lets go of the channel whatever the camera answers.
    (void)getEvisionDevice()->closeMessageChannel();
    return deviceEvent_.destroy();
}

} // namespace kelcam2
