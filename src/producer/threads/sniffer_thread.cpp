#include "producer/threads/sniffer_thread.h"

#include <mutex>

#include "trace/trace.h"
#include "transport/address_text.h"

namespace kelcam2 {
namespace {

constexpr int kAttempts = 3;

} // namespace

SnifferThread::SnifferThread(WatchedInterface& owner, std::shared_ptr<NetworkAdapter> adapter)
    : CameraWatcher(owner, std::move(adapter)) {}

SnifferThread::~SnifferThread() {
    remove_sniffer_thread_from_list(*this);
}

void SnifferThread::CheckNewDevices() {
    for (NetworkAdapterIp* address : addresses()) {
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            if (reportNewCameras(*address)) {
                break;
            }
        }
    }
}

// True when a camera that is not in the device list answered, whether or not that was news.
bool SnifferThread::reportNewCameras(NetworkAdapterIp& address) {
    const auto sightings = lookFrom(address);
    if (!sightings) {
        return false;
    }
    const std::lock_guard lock(owner());
    const std::vector<Sighting> found = unlisted(*sightings);
    for (const Sighting& camera : found) {
        traceInfo("Interface:%s;%s;ADD DHCP thread device: %s  serial number: %s",
                  ipToString(camera.hostAddress), "SnifferThread::CheckNewDevices", camera.mac,
                  camera.serial);
        owner().updatePlugMap(camera.mac, camera.serial, true);
    }
    return !found.empty();
}

} // namespace kelcam2
