// The plug-and-play watcher of one interface. Every few seconds it reports, through the plug map, the
// cameras that appeared and those that are gone; it never changes the device list.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "producer/threads/camera_watcher.h"

namespace kelcam2 {

class PnPInterface final : private CameraWatcher {
public:
    PnPInterface(WatchedInterface& owner, std::shared_ptr<NetworkAdapter> adapter);
    // Leaves the schedule, waiting for a running cycle.
    ~PnPInterface();

    // The period in ms. A new one counts from the next cycle on.
    std::uint32_t getWaitTime() const { return waitTime_; }
    void setWaitTime(std::uint32_t ms) { waitTime_ = ms; }

    // While it is zero a cycle does nothing.
    std::uint8_t getDeviceAdd() const { return deviceAdd_; }
    void setDeviceAdd(std::uint8_t flag) { deviceAdd_ = flag; }

    // One cycle; for the plug-and-play thread.
    void CheckNewDevices();

private:
    void discoverOnAll(const std::vector<NetworkAdapterIp*>& entries);
    bool wasSighted(const std::string& mac) const;
    bool isStillThere(const ListedCamera& camera) const;

    // The caller of these three holds the owner's lock.
    void reportAdded();
    void reportListedGone(const std::vector<ListedCamera>& gone, const std::string& hostAddress);
    void reportUnlistedGone(const PlugMap& pluggedBefore, const std::string& hostAddress);

    std::atomic<std::uint32_t> waitTime_{3000};
    std::atomic<std::uint8_t> deviceAdd_{1};

    // Only the cycles use these.
    bool firstCycleDone_ = false;
    std::vector<Sighting> watchDevices_; // who answered in the latest cycle that could send a discovery
};

// One thread serves all watchers, and runs while there are any. A watcher's first cycle is due one
// period after it was added. False when there was no thread to be had for it.
bool add_pnp_interface_to_list(PnPInterface& watcher);
// Waits for a running cycle. Does nothing for a watcher that is not in the list.
void remove_pnp_interface_from_list(PnPInterface& watcher);

} // namespace kelcam2
