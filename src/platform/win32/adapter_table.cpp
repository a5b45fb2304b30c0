#include "platform/adapter_table.h"

#include <algorithm>

#include "platform/win32/address_rows.h"
#include "platform/win32/ansi.h"

namespace kelcam2::platform {
namespace {

// The adapters of all address families, with their addresses; empty after a failure. A query that finds
// the memory too small tells the size it needs, but the list can grow again before the next one.
std::vector<IP_ADAPTER_ADDRESSES> adapterTable() {
    constexpr int kAttempts = 3;
    constexpr ULONG kUsualSize = 15 << 10;
    ULONG size = kUsualSize;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<IP_ADAPTER_ADDRESSES> memory(size / sizeof(IP_ADAPTER_ADDRESSES) + 1);
        const ULONG result =
            GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr, memory.data(), &size);
        if (result == NO_ERROR) {
            return memory;
        }
        if (result != ERROR_BUFFER_OVERFLOW) {
            break;
        }
    }
    return {};
}

AdapterInfo describe(const IP_ADAPTER_ADDRESSES& entry) {
    AdapterInfo adapter{.index = entry.IfIndex,
                        .name = entry.AdapterName,
                        .description = wideToAnsi(entry.Description),
                        .friendlyName = wideToAnsi(entry.FriendlyName),
                        .mtu = entry.Mtu};
    std::copy_n(entry.PhysicalAddress, adapter.mac.size(), adapter.mac.begin());
    return adapter;
}

constexpr UINT8 kAddressBits = 32;

// An IPv4 address that the adapter holds for good and that is no cluster address. A prefix longer than the
// address gives no mask.
bool isUsable(const IP_ADAPTER_UNICAST_ADDRESS& unicast) {
    const sockaddr* address = unicast.Address.lpSockaddr;
    return address != nullptr && address->sa_family == AF_INET && unicast.DadState == IpDadStatePreferred &&
           (unicast.Flags & IP_ADAPTER_ADDRESS_TRANSIENT) == 0 && unicast.OnLinkPrefixLength <= kAddressBits;
}

Ipv4 addressOf(const IP_ADAPTER_UNICAST_ADDRESS& unicast) {
    return ntohl(reinterpret_cast<const sockaddr_in*>(unicast.Address.lpSockaddr)->sin_addr.s_addr);
}

Ipv4 maskOf(UINT8 prefixLength) {
    return prefixLength == 0 ? 0 : ~Ipv4{0} << (kAddressBits - prefixLength);
}

} // namespace

std::optional<std::vector<AdapterInfo>> ethernetAdapters() {
    const auto table = adapterTable();
    if (table.empty()) {
        return std::nullopt;
    }
    std::vector<AdapterInfo> adapters;
    for (const IP_ADAPTER_ADDRESSES* entry = table.data(); entry != nullptr; entry = entry->Next) {
        if (entry->IfType == IF_TYPE_ETHERNET_CSMACD) {
            adapters.push_back(describe(*entry));
        }
    }
    return adapters;
}

std::vector<AddressInfo> ipv4Addresses() {
    const auto table = adapterTable();
    return table.empty() ? std::vector<AddressInfo>{} : usableAddresses(table.data());
}

std::vector<AddressInfo> usableAddresses(const IP_ADAPTER_ADDRESSES* first) {
    std::vector<AddressInfo> addresses;
    for (const IP_ADAPTER_ADDRESSES* entry = first; entry != nullptr; entry = entry->Next) {
        if (entry->OperStatus != IfOperStatusUp) {
            continue;
        }
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = entry->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            if (isUsable(*unicast)) {
                addresses.push_back(
                    {entry->IfIndex, addressOf(*unicast), maskOf(unicast->OnLinkPrefixLength)});
            }
        }
    }
    return addresses;
}

} // namespace kelcam2::platform
