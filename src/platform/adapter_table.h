// The host's Ethernet adapters and IPv4 addresses, as the operating system lists them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/endpoint.h"

namespace kelcam2 {

// In wire order.
using MacAddress = std::array<std::uint8_t, 6>;

} // namespace kelcam2

namespace kelcam2::platform {

struct AdapterInfo {
    std::uint32_t index = 0;
    std::string name; // the instance GUID in braces on Windows, the interface name on Linux
    std::string description;
    std::string friendlyName;
    MacAddress mac{};
    std::uint32_t mtu = 0;
};

struct AddressInfo {
    std::uint32_t adapterIndex = 0;
    Ipv4 address = 0;
    Ipv4 mask = 0;

    bool operator==(const AddressInfo&) const = default;
};

// Loopback, wireless and tunnel adapters are left out. Nothing when the system fails to answer.
std::optional<std::vector<AdapterInfo>> ethernetAdapters();

// The addresses of all adapters, but not those that cannot be bound yet or any more. Empty when the system
// fails to answer.
std::vector<AddressInfo> ipv4Addresses();

} // namespace kelcam2::platform
