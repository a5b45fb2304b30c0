#include "platform/adapter_table.h"

#include <algorithm>

#include "platform/win32/address_rows.h"
#include "platform/win32/ansi.h"

namespace kelcam2::platform {
namespace {

// The memory of an IP Helper table; empty after a failure. A query that finds it too small tells the size
// it needs, but the table can grow again before the next one.
template <class Table, class Query>
std::vector<Table> fetchTable(ULONG tooSmall, Query query) {
    constexpr int kAttempts = 3;
    constexpr ULONG kUsualSize = 15 << 10;
    ULONG size = kUsualSize;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<Table> memory(size / sizeof(Table) + 1);
        const ULONG result = query(memory.data(), &size);
        if (result == NO_ERROR) {
            return memory;
        }
        if (result != tooSmall) {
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

} // namespace

std::optional<std::vector<AdapterInfo>> ethernetAdapters() {
    const auto table = fetchTable<IP_ADAPTER_ADDRESSES>(ERROR_BUFFER_OVERFLOW, [](auto* memory, ULONG* size) {
        return GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_INCLUDE_PREFIX, nullptr, memory, size);
    });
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
    const auto table = fetchTable<MIB_IPADDRTABLE>(ERROR_INSUFFICIENT_BUFFER, [](auto* memory, ULONG* size) {
        return GetIpAddrTable(memory, size, FALSE);
    });
    if (table.empty()) {
        return {};
    }
    return usableAddresses(std::span(table.front().table, table.front().dwNumEntries));
}

std::vector<AddressInfo> usableAddresses(std::span<const MIB_IPADDRROW> rows) {
    constexpr unsigned kUnusable = MIB_IPADDR_DISCONNECTED | MIB_IPADDR_DELETED | MIB_IPADDR_TRANSIENT;
    std::vector<AddressInfo> addresses;
    for (const MIB_IPADDRROW& row : rows) {
        if ((row.wType & kUnusable) == 0) {
            addresses.push_back({row.dwIndex, ntohl(row.dwAddr), ntohl(row.dwMask)});
        }
    }
    return addresses;
}

} // namespace kelcam2::platform
