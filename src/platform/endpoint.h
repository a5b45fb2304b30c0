// IPv4 addresses and the datagrams that come from them. Addresses and ports are in host byte order
// everywhere above the operating-system calls.
#pragma once

#include <cstdint>
#include <span>

namespace kelcam2 {

using Ipv4 = std::uint32_t;

inline constexpr Ipv4 kAnyAddress = 0;
inline constexpr Ipv4 kLoopbackAddress = 0x7F000001;
inline constexpr Ipv4 kLimitedBroadcast = 0xFFFFFFFF;

struct Endpoint {
    Ipv4 address = kAnyAddress;
    std::uint16_t port = 0;

    bool operator==(const Endpoint&) const = default;
};

// A view of a received datagram; the call that filled it says how long the bytes stay valid.
struct Datagram {
    std::span<const std::uint8_t> bytes;
    Endpoint sender;
};

} // namespace kelcam2
