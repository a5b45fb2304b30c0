// Where a camera is, and by which way the host reaches it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/endpoint.h"
#include "transport/sockets/socket.h"

namespace kelcam2 {

constexpr bool inSameSubnet(Ipv4 first, Ipv4 second, Ipv4 mask) {
    return (first & mask) == (second & mask);
}

struct DeviceLocation {
    Ipv4 ip = 0;
    Ipv4 subnetMask = 0;
    Ipv4 gateway = 0;
    Ipv4 hostIp = 0;
    std::uint16_t port = kGvcpPort;
    std::string adapterName;
    std::uint32_t adapterIndex = 0;

    bool isInHostSubnet() const { return inSameSubnet(ip, hostIp, subnetMask); }
};

} // namespace kelcam2
