// The device module of one discovered camera. Opening it takes the access to the camera and makes a data
// stream for each stream channel; it also runs the message channel and serves the device's registers
// (device_registers.cpp).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "producer/events/device_event.h"
#include "producer/modules/device/device_base.h"
#include "producer/modules/force_ip_request.h"
#include "producer/modules/stream/stream_parent.h"
#include "producer/threads/message_thread.h"

namespace kelcam2 {

class CDevice final : public CDeviceBase, public StreamParent {
public:
    // The client is not null. Nothing is sent to the camera.
    CDevice(std::shared_ptr<EvisionDevice> client, IF_HANDLE parent);
    // Closes first.
    ~CDevice() override;

    // Takes read-only, control or exclusive access. A device that is open already answers
    // GC_ERR_RESOURCE_IN_USE without a last error; every other failure sets one.
    [[nodiscard]] GC_ERROR open(DEVICE_ACCESS_FLAGS access);
    // Does nothing when the device is closed.
    void DevClose();

    // With a key, a later open for control takes the camera over from an application that allows it.
    void setSwitchoverKey(std::uint16_t key) { switchoverKey_ = key; }

    std::shared_ptr<EvisionDevice> getEvisionDevice() const override {
        return getRemoteDevice().getEvisionDevice();
    }

private:
    static constexpr std::uint32_t kNoKey = 0xFFFFFFFF;

    DEV_HANDLE deviceHandle() override { return handle(); }
    void invalidateFeature(std::string_view name) override;
    void setTLParamsLocked(std::uint32_t channel, bool locked) override;

    [[nodiscard]] GC_ERROR registerDeviceEvent(EVENT_HANDLE* handle) override;
    [[nodiscard]] GC_ERROR unregisterDeviceEvent() override;

    void createStreams();
    std::uint64_t readMacAddress() const;

    RegisterTable identityRegisters();
    RegisterTable addressRegisters();
    RegisterTable controlRegisters();
    RegisterTable streamRegisters();
    [[nodiscard]] GC_ERROR overridePrivilege() const;

    // Held for a whole open or close. Comes before every other lock of the device.
    std::mutex lifecycleMutex_;
    std::atomic<std::uint32_t> switchoverKey_{kNoKey};

    // The thread exists while the event does; only the registrations touch it.
    EventSlot<CEventDevEvent> deviceEvent_{"Device event already registered.",
                                           "Device event not registered."};
    std::optional<CMessageThread> messageThread_;

    // Values of the device's registers.
    ForceIpRequest forceIp_;
    std::atomic<std::uint8_t> disableTLParamsLocked_{0};
};

} // namespace kelcam2
