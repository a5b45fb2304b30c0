#include "transport/network/network_adapter_ip.h"

#include "settings/settings.h"

namespace kelcam2 {

RequestSocket::RequestSocket(SocketType type, Ipv4 hostAddress) {
    EvisionStatus status = EV_OK;
    socket = createSocket(type, {kAnyAddress, kGvcpPort}, settings.controlSocketSize, status);
    if (socket) {
        socket->bind(0, hostAddress);
    }
}

NetworkAdapterIp::NetworkAdapterIp(Ipv4 ip, Ipv4 mask, bool testInterface)
    : ip_(ip),
      mask_(mask),
      discoverySocket_(testInterface ? SocketType::Test : SocketType::Plain, ip),
      actionSocket_(SocketType::Plain, ip),
      watchSocket_(SocketType::Plain, ip) {}

} // namespace kelcam2
