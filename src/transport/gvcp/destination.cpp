#include "transport/gvcp/destination.h"

namespace kelcam2 {

EvisionStatus claimDestination(ControlChannel& control, std::uint32_t portRegister,
                               std::uint32_t addressRegister, Destination& found) {
    std::uint32_t port = 0;
    EvisionStatus status = control.readReg(portRegister, port);
    if (status == EV_OK) {
        found.port = static_cast<std::uint16_t>(port);
        status = control.readReg(addressRegister, found.address);
    }
    if (status == EV_OK && !isMulticastGroup(found.address)) {
        status = control.writeReg(addressRegister, control.location().hostIp);
    }
    return status;
}

EvisionStatus listenAt(CommonSocketInterface& socket, Destination destination, Ipv4 hostIp,
                       std::uint16_t lastPort) {
    if (!isMulticastGroup(destination.address)) {
        return socket.bind(destination.port, hostIp);
    }
    return socket.joinMulticast(destination.port != 0 ? destination.port : lastPort, destination.address,
                                hostIp);
}

} // namespace kelcam2
