#include "producer/modules/system/interface_list.h"

#include <algorithm>

#include "transport/network/adapter_list.h"

namespace kelcam2 {
namespace {

constexpr MacAddress kTestAdapterMac{0x30, 0x78, 0x46, 0x46, 0x46, 0x46};
constexpr Ipv4 kTestAdapterMask = 0xFFFF0000;

InterfaceList::Interface findById(const std::vector<InterfaceList::Interface>& interfaces,
                                  std::string_view id) {
    const auto found = std::ranges::find(interfaces, id, &CInterface::getID);
    return found != interfaces.end() ? *found : nullptr;
}

} // namespace

std::uint32_t InterfaceList::size() const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(listed_.size());
}

InterfaceList::Interface InterfaceList::at(std::uint32_t index) const {
    const std::lock_guard lock(mutex_);
    return index < listed_.size() ? listed_[index] : nullptr;
}

InterfaceList::Interface InterfaceList::findInterface(std::string_view id) {
    const std::lock_guard lock(mutex_);
    for (const Interfaces* interfaces : {&listed_, &onDemand_}) {
        if (Interface found = findById(*interfaces, id)) {
            return found;
        }
    }
    const AdapterList adapters = getAdapters();
    const auto adapter = std::ranges::find(adapters, id, &NetworkAdapter::getName);
    return adapter != adapters.end() ? onDemand_.emplace_back(makeModule<CInterface>(*adapter, owner_))
                                     : nullptr;
}

bool InterfaceList::update() {
    // Holds the interfaces that leave the list, which are deleted with it once the lock is released.
    Interfaces before;
    {
        const std::lock_guard lock(mutex_);
        listed_.insert(listed_.end(), onDemand_.rbegin(), onDemand_.rend());
        onDemand_.clear();
        before = listed_;

        // By record, not by name: an adapter that was unplugged and is back has a new record, and the old
        // one learns no addresses any more.
        const AdapterList adapters = getAdapters();
        std::erase_if(listed_, [&](const Interface& listed) {
            return std::ranges::count(adapters, listed->getAdapter()) == 0;
        });
        for (const auto& adapter : adapters) {
            if (std::ranges::count(listed_, adapter, &CInterface::getAdapter) == 0) {
                listed_.push_back(makeModule<CInterface>(adapter, owner_));
            }
        }
        if (listed_ == before) {
            return false;
        }
    }
    return true;
}

InterfaceList::Interface InterfaceList::addTestInterface(const std::string& description) {
    auto adapter = std::make_shared<NetworkAdapter>(platform::AdapterInfo{.name = kTestAdapterName,
                                                                          .description = description,
                                                                          .friendlyName = "NoUsername",
                                                                          .mac = kTestAdapterMac});
    adapter->addIp(kLoopbackAddress, kTestAdapterMask, true);
    Interface created = makeModule<CInterface>(std::move(adapter), owner_);
    const std::lock_guard lock(mutex_);
    return testInterfaces_.emplace_back(std::move(created));
}

void InterfaceList::clear() {
    for (Interfaces* interfaces : {&onDemand_, &listed_, &testInterfaces_}) {
        Interfaces leaving;
        {
            const std::lock_guard lock(mutex_);
            leaving.swap(*interfaces);
        }
        while (!leaving.empty()) {
            leaving.pop_back();
        }
    }
}

} // namespace kelcam2
