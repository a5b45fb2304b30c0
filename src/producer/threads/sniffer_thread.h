// The DHCP watcher of one interface. A camera asks for an address when it is switched on; that makes
// every watcher look for new cameras at once, well before the next plug-and-play cycle.
#pragma once

#include <memory>

#include "producer/threads/camera_watcher.h"

namespace kelcam2 {

class SnifferThread final : private CameraWatcher {
public:
    SnifferThread(WatchedInterface& owner, std::shared_ptr<NetworkAdapter> adapter);
    // Leaves the list, waiting for a running check.
    ~SnifferThread();

    // Reports the cameras that newly answer; for the thread that listens.
    void CheckNewDevices();

private:
    bool reportNewCameras(NetworkAdapterIp& address);
};

// One thread listens on the DHCP server port while there are watchers. False, and the watcher is not
// added, when that port cannot be had. Adding a watcher twice keeps it once.
bool add_sniffer_thread_to_list(SnifferThread& watcher);
// Waits for a running check. Does nothing for a watcher that is not in the list.
void remove_sniffer_thread_from_list(SnifferThread& watcher);

} // namespace kelcam2
