#include "producer/threads/camera_watcher.h"

#include <chrono>

#include "transport/gvcp/device.h"
#include "transport/network/adapter_list.h"
#include "transport/network/discovery.h"

namespace kelcam2 {
namespace {

constexpr std::chrono::milliseconds kDiscoveryWait{20};

} // namespace

CameraWatcher::CameraWatcher(WatchedInterface& owner, std::shared_ptr<NetworkAdapter> adapter)
    : owner_(owner), adapter_(std::move(adapter)) {}

std::vector<NetworkAdapterIp*> CameraWatcher::addresses() const {
    if (adapter_->getIpCount() == 0) {
        refreshAdapterIps();
    }
    return adapter_->getIpEntries();
}

std::optional<std::vector<Sighting>> CameraWatcher::lookFrom(NetworkAdapterIp& address) const {
    const auto answers = adapter_->discover(address, kDiscoveryWait);
    if (!answers) {
        return std::nullopt;
    }
    std::vector<Sighting> sightings;
    for (const DiscoveryAnswer& answer : *answers) {
        sightings.push_back({answer.acknowledge.getMac(), answer.acknowledge.getSerialNumber(),
                             answer.sender.address, address.getIp()});
    }
    return sightings;
}

std::vector<Sighting> CameraWatcher::unlisted(std::vector<Sighting> sightings) const {
    for (const ListedCamera& camera : owner_.getListedCameras()) {
        const std::string mac = camera.client->getMac();
        std::erase_if(sightings, [&](const Sighting& sighting) { return sighting.mac == mac; });
    }
    return sightings;
}

} // namespace kelcam2
