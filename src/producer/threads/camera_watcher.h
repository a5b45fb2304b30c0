// What the plug-and-play watcher and the DHCP watcher share: looking for the cameras of one interface.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "producer/threads/watched_interface.h"
#include "transport/network/network_adapter.h"

namespace kelcam2 {

// A camera that answered a watcher's discovery.
struct Sighting {
    std::string mac;
    std::string serial;
    Ipv4 address = 0;
    Ipv4 hostAddress = 0; // where the answer arrived
};

class CameraWatcher {
public:
    CameraWatcher(const CameraWatcher&) = delete;
    CameraWatcher& operator=(const CameraWatcher&) = delete;

protected:
    CameraWatcher(WatchedInterface& owner, std::shared_ptr<NetworkAdapter> adapter);
    ~CameraWatcher() = default;

    WatchedInterface& owner() const { return owner_; }
    NetworkAdapter& adapter() const { return *adapter_; }

    // Asks the operating system again while the adapter has none.
    std::vector<NetworkAdapterIp*> addresses() const;

    // One short discovery; nothing when it could not be sent. Call it without the owner's lock.
    std::optional<std::vector<Sighting>> lookFrom(NetworkAdapterIp& address) const;

    // Those that are not in the device list. Call it with the owner's lock.
    std::vector<Sighting> unlisted(std::vector<Sighting> sightings) const;

private:
    WatchedInterface& owner_;
    const std::shared_ptr<NetworkAdapter> adapter_;
};

} // namespace kelcam2
