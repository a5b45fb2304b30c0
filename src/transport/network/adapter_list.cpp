#include "transport/network/adapter_list.h"

#include <algorithm>
#include <mutex>

#include "platform/lifetime.h"

namespace kelcam2 {
namespace {

struct SharedList {
    std::mutex mutex; // guards adapters
    AdapterList adapters;
};

SharedList& sharedList() {
    static platform::ProcessWide<SharedList> list;
    return *list;
}

// A record that stays is kept as it was first seen, with its addresses and their sockets.
void updateAdapters() {
    SharedList& list = sharedList();
    // Locked before asking, so that an older table never overwrites a newer one.
    const std::lock_guard lock(list.mutex);
    const auto table = platform::ethernetAdapters();
    if (!table) {
        return;
    }
    std::erase_if(list.adapters, [&](const auto& adapter) {
        return std::ranges::count(*table, adapter->getIndex(), &platform::AdapterInfo::index) == 0;
    });
    for (const platform::AdapterInfo& info : *table) {
        if (std::ranges::count(list.adapters, info.index, &NetworkAdapter::getIndex) == 0) {
            list.adapters.push_back(std::make_shared<NetworkAdapter>(info));
        }
    }
}

} // namespace

AdapterList getAdapters() {
    updateAdapters();
    refreshAdapterIps();
    return listedAdapters();
}

AdapterList listedAdapters() {
    SharedList& list = sharedList();
    const std::lock_guard lock(list.mutex);
    return list.adapters;
}

void refreshAdapterIps() {
    const auto table = platform::ipv4Addresses();
    if (table.empty()) {
        return;
    }
    for (const auto& adapter : listedAdapters()) {
        std::vector<IpAndMask> held;
        for (const platform::AddressInfo& row : table) {
            if (row.adapterIndex == adapter->getIndex()) {
                held.push_back({row.address, row.mask});
            }
        }
        adapter->updateIps(held);
    }
}

void clearAdapters() {
    SharedList& list = sharedList();
    const std::lock_guard lock(list.mutex);
    list.adapters.clear();
}

} // namespace kelcam2
