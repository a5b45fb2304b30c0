#include "transport/network/network.h"

#include "platform/lifetime.h"
#include "platform/udp_socket.h"
#include "transport/gvsp/packet_dropper.h"
#include "transport/gvsp/resend_timer.h"
#include "transport/network/adapter_list.h"
#include "transport/network/socket_size_probe.h"
#include "transport/sockets/filter_drivers.h"

namespace kelcam2 {
namespace {

bool networkStarted = false;

} // namespace

EvisionStatus startNetwork(const std::filesystem::path& folder) {
    if (!networkStarted) {
        createFilterConnectors(folder);
        if (!platform::startSocketLibrary()) {
            return EV_ERR_SOCKET;
        }
        networkStarted = true;
    }
    ResendTimer::start();
    loadPacketDropper(folder);
    probeSocketSizes();
    return EV_OK;
}

void shutdownNetwork() {
    ResendTimer::stop();
    clearAdapters();
    destroyFilterConnectors();
    // The socket library counts its users, the host among them, so only a start that succeeded is undone.
    // Stopping it unloads other libraries, which must not happen under the loader lock: at an unload, or
    // when a consumer closes the library in its own DllMain.
    if (networkStarted && !platform::holdsLoaderLock()) {
        platform::stopSocketLibrary();
    }
    networkStarted = false;
    unloadPacketDropper();
}

} // namespace kelcam2
