#include "producer/modules/interface/interface.h"

#include <limits>
#include <new>

#include "platform/text.h"
#include "trace/trace.h"
#include "transport/address_text.h"
#include "transport/network/adapter_list.h"

namespace kelcam2 {
namespace {

// A discovery always waits out its time-out, so "for ever" cannot be meant.
std::chrono::milliseconds discoveryWait(std::uint64_t timeoutMs) {
    const bool fits = timeoutMs <= std::numeric_limits<std::int32_t>::max();
    return fits ? std::chrono::milliseconds(timeoutMs) : std::chrono::seconds(1);
}

} // namespace

CInterface::CInterface(std::shared_ptr<NetworkAdapter> adapter, TL_HANDLE parent)
    : CInterfaceBase(adapter->getName(), adapter->getDescription(), parent), adapter_(std::move(adapter)) {
    addRegisters(adapterRegisters());
    addRegisters(deviceRegisters());
    addRegisters(plugAndPlayRegisters());
    addRegisters(forceIpRegisters());
    traceInfo("%s; ctor; called", traceName());
}

CInterface::~CInterface() {
    if (CInterfaceBase::isOpen()) {
        close();
    }
}

GC_ERROR CInterface::IFUpdateDeviceList(bool8_t* changed, std::uint64_t timeoutMs) {
    const bool hasChanged = updateDeviceListIntern(discoveryWait(timeoutMs));
    if (changed != nullptr) {
        *changed = static_cast<bool8_t>(hasChanged);
    }
    markListUpdated();
    traceInfo("%s; IFUpdateDeviceList; has changed %s", traceName(), hasChanged ? "true" : "false");
    return GC_ERR_SUCCESS;
}

bool CInterface::updateDeviceListIntern(std::chrono::milliseconds timeout) {
    const std::lock_guard lock(updateMutex_);
    refreshAdapterIps();
    return devices().update(adapter_->findDevices(timeout));
}

bool CInterface::addDeviceByIp(const char* addressText) {
    const std::lock_guard lock(updateMutex_);
    refreshAdapterIps();
    const auto client = adapter_->rediscover(stringToIp(addressText));
    if (client) {
        devices().add(client);
    }
    return client != nullptr;
}

GC_ERROR CInterface::IFOpenDevice(const char* deviceId, DEVICE_ACCESS_FLAGS access, DEV_HANDLE& device) {
    if (access < DEVICE_ACCESS_NONE || access > DEVICE_ACCESS_EXCLUSIVE) {
        return GC_ERR_INVALID_PARAMETER;
    }
    if (access == DEVICE_ACCESS_NONE) {
        return GC_ERR_NOT_IMPLEMENTED;
    }
    auto found = devices().findDevice(deviceId);
    if (!found) {
        if (!addDeviceByIp(deviceId)) {
            updateDeviceListIntern({});
        }
        found = devices().findDevice(deviceId);
    }
    if (!found) {
        return fail(GC_ERR_INVALID_ID, "IFOpenDevice", formatString("DeviceID '%s' not found.", deviceId));
    }
    const GC_ERROR result = found->open(access);
    if (result != GC_ERR_SUCCESS && result != GC_ERR_RESOURCE_IN_USE) {
        device = nullptr;
        traceError("%s; IFOpenDevice; Access denied (open flag %d)", traceName(), access);
        return GC_ERR_ACCESS_DENIED;
    }
    device = found->handle();
    traceInfo("%s; IFOpenDevice; 0x%p", traceName(), device);
    return result;
}

GC_ERROR CInterface::registerPnPEvent(EVENT_HANDLE* event) {
    EVENT_HANDLE created = nullptr;
    try {
        if (const GC_ERROR result = devices().pnpEvent().create(&created); result != GC_ERR_SUCCESS) {
            return result;
        }
        if (watch_.start()) {
            *event = created;
            return GC_ERR_SUCCESS;
        }
    } catch (const std::bad_alloc&) {
        if (created == nullptr) {
            return fail(GC_ERR_ERROR, "PnP event create with bad_alloc.");
        }
    }
    // A thread that cannot be had is as good as no memory for it. The event was made above, so it goes.
    (void)devices().pnpEvent().destroy();
    return fail(GC_ERR_ERROR, "PnP thread create with bad_alloc.");
}

GC_ERROR CInterface::unregisterPnPEvent() {
    if (devices().pnpEvent().isRegistered()) {
        traceInfo("CInterface::unregisterPnPEvent()");
        watch_.stop();
    }
    return devices().pnpEvent().destroy();
}

} // namespace kelcam2
