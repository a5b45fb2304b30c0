// Where a camera sends a message or stream channel: to this host, or to a multicast group.
#pragma once

#include <cstdint>

#include "transport/gvcp/control_channel.h"

namespace kelcam2 {

// A channel's port and address registers, as the camera held them.
struct Destination {
    std::uint16_t port = 0; // not 0 when the camera already sends
    Ipv4 address = 0;
};

// Reads the two registers. A multicast address is somebody's choice and stays; any other is replaced by
// the host's.
EvisionStatus claimDestination(ControlChannel& control, std::uint32_t portRegister,
                               std::uint32_t addressRegister, Destination& found);

// Binds the socket, or joins the group. A group without a port is joined on the port used last, where
// its other listeners are likely to be.
EvisionStatus listenAt(CommonSocketInterface& socket, Destination destination, Ipv4 hostIp,
                       std::uint16_t lastPort);

} // namespace kelcam2
