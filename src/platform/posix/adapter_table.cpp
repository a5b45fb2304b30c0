#include "platform/adapter_table.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <memory>

#include "platform/posix/socket_descriptor.h"

namespace kelcam2::platform {
namespace {

// Visits the entries of one address family; false when the system gives no list.
template <class Visit>
bool forEachEntry(int family, Visit visit) {
    ifaddrs* first = nullptr;
    if (getifaddrs(&first) != 0) {
        return false;
    }
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(first, freeifaddrs);
    for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == family) {
            visit(*entry);
        }
    }
    return true;
}

// A wireless adapter has the hardware type of an Ethernet adapter.
bool isWireless(const std::string& name) {
    const std::string folder = "/sys/class/net/" + name;
    return access((folder + "/wireless").c_str(), F_OK) == 0 ||
           access((folder + "/phy80211").c_str(), F_OK) == 0;
}

std::uint32_t mtuOf(const std::string& name) {
    ifreq request{};
    name.copy(request.ifr_name, sizeof request.ifr_name - 1);
    return ioctl(SocketDescriptor().get(), SIOCGIFMTU, &request) == 0 ? request.ifr_mtu : 0;
}

Ipv4 addressOf(const sockaddr* address) {
    return address != nullptr ? toEndpoint(*reinterpret_cast<const sockaddr_in*>(address)).address : 0;
}

} // namespace

std::optional<std::vector<AdapterInfo>> ethernetAdapters() {
    std::vector<AdapterInfo> adapters;
    const bool listed = forEachEntry(AF_PACKET, [&](const ifaddrs& entry) {
        const auto& link = *reinterpret_cast<const sockaddr_ll*>(entry.ifa_addr);
        const std::string name = entry.ifa_name;
        if (link.sll_hatype != ARPHRD_ETHER || isWireless(name)) {
            return;
        }
        AdapterInfo adapter{.index = static_cast<std::uint32_t>(link.sll_ifindex),
                            .name = name,
                            .description = name,
                            .friendlyName = name,
                            .mtu = mtuOf(name)};
        std::copy_n(link.sll_addr, adapter.mac.size(), adapter.mac.begin());
        adapters.push_back(std::move(adapter));
    });
    if (!listed) {
        return std::nullopt;
    }
    return adapters;
}

std::vector<AddressInfo> ipv4Addresses() {
    std::vector<AddressInfo> addresses;
    forEachEntry(AF_INET, [&](const ifaddrs& entry) {
        addresses.push_back(
            {if_nametoindex(entry.ifa_name), addressOf(entry.ifa_addr), addressOf(entry.ifa_netmask)});
    });
    return addresses;
}

} // namespace kelcam2::platform
