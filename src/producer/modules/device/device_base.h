// The GenTL side of a device: its identity, its remote device, its data streams and its feature events.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "producer/events/feature_events.h"
#include "producer/modules/device/remote_device.h"
#include "producer/modules/device/stream_list.h"
#include "producer/modules/module_port.h"

namespace kelcam2 {

// A device's ID is this, followed by the ID of its remote device.
inline constexpr const char* kDeviceIdPrefix = "devicemodul";

class CDeviceBase : public CModulePort {
public:
    [[nodiscard]] GC_ERROR GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) override;

    // Answers whether or not the device is open.
    [[nodiscard]] GC_ERROR DevGetInfo(DEVICE_INFO_CMD command, const InfoReply& reply);
    [[nodiscard]] GC_ERROR DevGetPort(PORT_HANDLE& port);
    [[nodiscard]] GC_ERROR DevGetParentIF(IF_HANDLE& parent) const;
    [[nodiscard]] GC_ERROR DevGetNumDataStreams(std::uint32_t& count) const;
    [[nodiscard]] GC_ERROR DevGetDataStreamID(std::uint32_t index, char* id, size_t* size) const;
    [[nodiscard]] GC_ERROR DevOpenDataStream(const char* id, DS_HANDLE& stream);

    const std::string& getID() const { return id_; }
    bool isOpen() const final { return open_; }
    CRemoteDevice& getRemoteDevice() { return remoteDevice_; }
    const CRemoteDevice& getRemoteDevice() const { return remoteDevice_; }

protected:
    CDeviceBase(std::shared_ptr<EvisionDevice> client, IF_HANDLE parent);

    void setOpen(bool open) { open_ = open; }
    StreamList& streams() { return streams_; }
    const EventSlot<CEventFeatureInvalidate>& featureInvalidateEvent() const { return invalidateEvent_; }
    const EventSlot<CEventFeatureChange>& featureChangeEvent() const { return changeEvent_; }

    std::string traceName() const final { return "Device"; }
    void withdraw() final {
        CModulePort::withdraw();
        withdrawHandle(remoteDevice_.handle());
    }

private:
    bool isPortOpen() const final { return isOpen() || deviceModeUnlocked; }
    std::string portTitle() const final { return "Interface Port(" + id_ + ")"; }

    [[nodiscard]] GC_ERROR registerFeatureInvalidateEvent(EVENT_HANDLE* handle) final {
        return invalidateEvent_.create(handle);
    }
    [[nodiscard]] GC_ERROR unregisterFeatureInvalidateEvent() final { return invalidateEvent_.destroy(); }
    [[nodiscard]] GC_ERROR registerFeatureChangeEvent(EVENT_HANDLE* handle) final {
        return changeEvent_.create(handle);
    }
    [[nodiscard]] GC_ERROR unregisterFeatureChangeEvent() final { return changeEvent_.destroy(); }

    IF_HANDLE parent_;
    std::atomic<bool> open_{false};

    EventSlot<CEventFeatureInvalidate> invalidateEvent_{"Feature invalidate event already registered.",
                                                        "Feature invalidate event not registered."};
    EventSlot<CEventFeatureChange> changeEvent_{"Feature change event already registered.",
                                                "Feature change event not registered."};
    StreamList streams_;
    CRemoteDevice remoteDevice_;
    const std::string id_;
};

} // namespace kelcam2
