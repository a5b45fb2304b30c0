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

    const std::string hostAddress = ipToString(entries.front()->getIp());
    lock.lock();
    reportAdded();
    reportListedGone(hostAddress);
    reportUnlistedGone(pluggedBefore, hostAddress);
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
        sightings_ = std::move(all);
    }
}

bool PnPInterface::wasSighted(const std::string& mac) const {
    return std::ranges::count(sightings_, mac, &Sighting::mac) != 0;
}

// For a camera that missed the discovery. When another has its address, that one would answer the probe.
bool PnPInterface::isStillThere(const ListedCamera& camera) const {
    return std::ranges::count(sightings_, camera.client->getIp(), &Sighting::address) == 0 &&
           answersProbe(camera);
}

void PnPInterface::reportAdded() {
    for (const Sighting& camera : unlisted(sightings_)) {
        if (owner().updatePlugMap(camera.mac, camera.serial, true)) {
            traceInfo("Interface:%s;%s;ADD PnP thread device: %s  serial number: %s",
                      ipToString(camera.hostAddress), kCycleName, camera.mac, camera.serial);
        }
    }
}

void PnPInterface::reportListedGone(const std::string& hostAddress) {
    const PlugMap plugged = owner().getPlugMap();
    for (const ListedCamera& camera : owner().getListedCameras()) {
        const std::string mac = camera.client->getMac();
        // A failing probe holds the lock for seconds, so one that was reported gone is not probed again.
        if (wasSighted(mac) || (plugged.contains(mac) && isStillThere(camera))) {
            continue;
        }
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
