#include "producer/threads/pnp_interface.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "trace/trace.h"
#include "transport/address_text.h"
#include "transport/gvcp/device.h"
#include "transport/network/network_adapter_ip.h"

namespace kelcam2 {
namespace {

constexpr const char* kCycleName = "PnPInterface::CheckNewDevices";

// A refusal counts too: a camera that another host holds exclusively is still there.
bool cameFromCamera(EvisionStatus status) {
    return status < EV_ERR_NOT_CONNECTED;
}

// Reads one register. An open device is asked through its client, which thereby learns of a loss. A
// closed or lost one gets a channel of its own, and its client stays as it is.
bool answersProbe(const ListedCamera& camera) {
    std::uint32_t version = 0;
    if (camera.open) {
        camera.client->setAnswered(false);
        const EvisionStatus status = camera.client->readReg(bootstrap::kVersion, version);
        if (status != EV_ERR_DEVICE_LOST) {
            return cameFromCamera(status) || camera.client->hasAnswered();
        }
    }
    ControlChannel channel(camera.client->getLocation());
    return channel.open() == EV_OK && cameFromCamera(channel.readReg(bootstrap::kVersion, version));
}

} // namespace

PnPInterface::PnPInterface(WatchedInterface& owner, std::shared_ptr<NetworkAdapter> adapter)
    : CameraWatcher(owner, std::move(adapter)) {}

PnPInterface::~PnPInterface() {
    remove_pnp_interface_from_list(*this);
}

void PnPInterface::CheckNewDevices() {
    const auto entries = addresses();
    if (entries.empty() || deviceAdd_ == 0) {
        return;
    }
    // A camera that someone else reports during the discovery has had no chance to answer it.
    std::unique_lock lock(owner());
    const PlugMap pluggedBefore = owner().getPlugMap();
    lock.unlock();

    discoverOnAll(entries);

    lock.lock();
    reportAdded();
    std::vector<ListedCamera> gone = owner().getListedCameras();
    const PlugMap plugged = owner().getPlugMap();
    lock.unlock();

    // A failing probe takes seconds, so it runs without the lock, and not again once it was reported.
    std::erase_if(gone, [&](const ListedCamera& camera) {
        const std::string mac = camera.client->getMac();
        return wasSighted(mac) || (plugged.contains(mac) && isStillThere(camera));
    });

    const std::string hostAddress = ipToString(entries.front()->getIp());
    lock.lock();
    reportListedGone(gone, hostAddress);
    reportUnlistedGone(pluggedBefore, hostAddress);
    // The probes' copy of a client may be its last, and closing one talks to the camera.
    lock.unlock();
}

// A camera may answer on only one of the addresses, so nothing is judged before all have been tried.
void PnPInterface::discoverOnAll(const std::vector<NetworkAdapterIp*>& entries) {
    if (!std::exchange(firstCycleDone_, true)) {
        // A slow camera's answer to this one arrives during the next.
        lookFrom(*entries.front());
    }
    std::vector<Sighting> all;
    bool anySent = false;
    for (NetworkAdapterIp* entry : entries) {
        traceInfo("%s PnP cycle for ui_ifacebroadcast:%s", kCycleName,
                  ipToString(adapter().getBroadcastAddress(*entry)));
        if (const auto sightings = lookFrom(*entry)) {
            all.insert(all.end(), sightings->begin(), sightings->end());
            anySent = true;
        }
    }
    if (anySent) {
        watchDevices_ = std::move(all);
    }
}

bool PnPInterface::wasSighted(const std::string& mac) const {
    return std::ranges::count(watchDevices_, mac, &Sighting::mac) != 0;
}

// For a camera that missed the discovery. When another has its address, that one would answer the probe.
bool PnPInterface::isStillThere(const ListedCamera& camera) const {
    return std::ranges::count(watchDevices_, camera.client->getIp(), &Sighting::address) == 0 &&
           answersProbe(camera);
}

void PnPInterface::reportAdded() {
    for (const Sighting& camera : unlisted(watchDevices_)) {
        if (owner().updatePlugMap(camera.mac, camera.serial, true)) {
            traceInfo("Interface:%s;%s;ADD PnP thread device: %s  serial number: %s",
                      ipToString(camera.hostAddress), kCycleName, camera.mac, camera.serial);
        }
    }
}

void PnPInterface::reportListedGone(const std::vector<ListedCamera>& gone, const std::string& hostAddress) {
    // An update of the list during the probes knows better about the clients that it took out or replaced.
    for (const ListedCamera& camera : owner().getListedCameras()) {
        if (std::ranges::count(gone, camera.client, &ListedCamera::client) == 0) {
            continue;
        }
        const std::string mac = camera.client->getMac();
        const std::string serial = camera.client->getSerialNumber();
        traceInfo("Interface:%s;%s;Remove device: %s serial number: %s", hostAddress, kCycleName, mac,
                  serial);
        owner().updatePlugMap(mac, serial, false);
    }
}

void PnPInterface::reportUnlistedGone(const PlugMap& pluggedBefore, const std::string& hostAddress) {
    PlugMap silent = owner().getPlugMap();
    std::erase_if(silent, [&](const auto& entry) {
        return wasSighted(entry.first) || !pluggedBefore.contains(entry.first);
    });
    for (const ListedCamera& camera : owner().getListedCameras()) {
        if (const auto entry = silent.extract(camera.client->getMac())) {
            traceWarning(
                "Interface:%s;%s;skipped Autoremove device: %s serial number: %s, device is registered",
                hostAddress, kCycleName, entry.key(), entry.mapped());
        }
    }
    for (const auto& [mac, serial] : silent) {
        traceInfo("Interface:%s;%s;Autoremove device: %s serial number: %s", hostAddress, kCycleName, mac,
                  serial);
        owner().updatePlugMap(mac, serial, false);
    }
}

} // namespace kelcam2
