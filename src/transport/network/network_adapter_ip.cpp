#include "transport/network/network_adapter_ip.h"

#include "settings/settings.h"

namespace kelcam2 {

RequestSocket::RequestSocket(SocketType type, Ipv4 hostAddress) : hostAddress_(hostAddress) {
    EvisionStatus status = EV_OK;
    socket = createSocket(type, {kAnyAddress, kGvcpPort}, settings.controlSocketSize, status);
    bound_ = bind();
}

EvisionStatus RequestSocket::broadcast(Ipv4 destination, Bytes bytes) {
    if (!bound_ && !bind()) {
        return EV_ERR_SEND;
    }
    const EvisionStatus status = socket->sendBroadcast(destination, bytes);
    bound_ = status == EV_OK;
    return status;
}

bool RequestSocket::bind() {
    return socket && socket->bind(0, hostAddress_) == EV_OK;
}

NetworkAdapterIp::NetworkAdapterIp(Ipv4 ip, Ipv4 mask, bool testInterface)
    : ip_(ip),
      mask_(mask),
      discoverySocket_(testInterface ? SocketType::Test : SocketType::Plain, ip),
      actionSocket_(SocketType::Plain, ip),
      watchSocket_(SocketType::Plain, ip) {}

} // namespace kelcam2
