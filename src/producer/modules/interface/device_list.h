// The devices of one interface, and the plug map through which their coming and going is reported.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "producer/events/event_slot.h"
#include "producer/events/pnp_event.h"
#include "producer/modules/device/device.h"
#include "producer/threads/watched_interface.h"

namespace kelcam2 {

// A device that this list hands out stays alive while the caller holds it, whatever an update finds
// meanwhile. Nothing that talks to a camera runs under the lock.
class DeviceList final : public WatchedInterface {
public:
    using Device = std::shared_ptr<CDevice>;
    using Client = std::shared_ptr<EvisionDevice>;

    explicit DeviceList(IF_HANDLE owner) : owner_(owner) {}
    ~DeviceList();

    std::size_t size() const;
    // Both are null when there is none. A device is found by its ID, user-defined name or address.
    Device at(std::size_t index) const;
    Device findDevice(std::string_view name) const;

    // Takes in a camera that answered.
    void add(const Client& client);
    // Makes the list that of the cameras that answered; true when a device came or went.
    bool update(const std::vector<Client>& answered);

    void closeAll();

    EventSlot<CEventPnpEvent>& pnpEvent() { return pnpEvent_; }

    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }
    std::vector<ListedCamera> getListedCameras() const override;
    PlugMap getPlugMap() const override { return plugMap_; }
    bool updatePlugMap(const std::string& mac, const std::string& serial, bool add) override;

private:
    // What a change leaves behind, to be closed and deleted once the lock is released.
    struct Leftovers {
        std::vector<Client> replacedClients;
        std::vector<Device> devices;

        ~Leftovers();
    };

    // These run under the lock. The first two tell whether the list changed.
    bool detachSilent(const std::vector<Client>& answered);
    bool takeIn(const Client& client, const std::vector<Client>& answered, Leftovers& leftovers);
    void releaseDetached(Leftovers& leftovers);

    IF_HANDLE owner_;
    EventSlot<CEventPnpEvent> pnpEvent_{"PnP Event already registered.", "PnP Event not registered."};

    // The device-list lock; guards all below. It comes after the watchers' locks and before the event's.
    mutable std::mutex mutex_;
    std::vector<Device> listed_;
    std::vector<Device> detachedDevices_; // left the list while they were in use
    PlugMap plugMap_;
};

} // namespace kelcam2
