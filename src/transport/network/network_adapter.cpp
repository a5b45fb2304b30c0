#include "transport/network/network_adapter.h"

#include <algorithm>
#include <string_view>

#include "transport/address_text.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

constexpr std::chrono::milliseconds kShortestWait{20};

// The camera of an adapter with this description takes its commands on the port that it answers from.
constexpr std::string_view kTestInterfaceDescription = "KelmorProducerTestIf";

// The host address with the narrowest subnet that it shares with the camera, or else the first.
Ipv4 findIpForDevice(const std::vector<NetworkAdapterIp*>& entries, const DiscoveryAnswer& answer) {
    const NetworkAdapterIp* best = nullptr;
    for (const NetworkAdapterIp* entry : entries) {
        const Ipv4 mask = std::max(entry->getMask(), answer.acknowledge.getSubnetMask());
        if (inSameSubnet(entry->getIp(), answer.sender.address, mask) &&
            (best == nullptr || entry->getMask() > best->getMask())) {
            best = entry;
        }
    }
    return (best != nullptr ? best : entries.front())->getIp();
}

DeviceLocation locate(const DiscoveryAnswer& answer, const platform::AdapterInfo& adapter, Ipv4 hostIp) {
    return {.ip = answer.sender.address,
            .subnetMask = answer.acknowledge.getSubnetMask(),
            .gateway = answer.acknowledge.getGateway(),
            .hostIp = hostIp,
            .adapterName = adapter.name,
            .adapterIndex = adapter.index};
}

} // namespace

NetworkAdapter::NetworkAdapter(platform::AdapterInfo info) : info_(std::move(info)) {}

std::uint64_t NetworkAdapter::getMac() const {
    return macToNumber(info_.mac);
}

void NetworkAdapter::addIp(Ipv4 ip, Ipv4 mask, bool testInterface) {
    const std::lock_guard lock(ipsMutex_);
    const auto isSame = [&](const auto& entry) { return entry->getIp() == ip && entry->getMask() == mask; };
    if (std::ranges::none_of(ips_, isSame)) {
        ips_.push_back(std::make_unique<NetworkAdapterIp>(ip, mask, testInterface));
    }
}

void NetworkAdapter::updateIps(const std::vector<IpAndMask>& held) {
    for (const IpAndMask& address : held) {
        addIp(address.ip, address.mask);
    }
    for (NetworkAdapterIp* entry : getIpEntries()) {
        entry->setHeld(std::ranges::count(held, IpAndMask{entry->getIp(), entry->getMask()}) != 0);
    }
}

std::size_t NetworkAdapter::getIpCount() const {
    const std::lock_guard lock(ipsMutex_);
    return ips_.size();
}

std::optional<IpAndMask> NetworkAdapter::getIpAndMask(std::size_t index) const {
    const std::lock_guard lock(ipsMutex_);
    if (index >= ips_.size()) {
        return std::nullopt;
    }
    return IpAndMask{ips_[index]->getIp(), ips_[index]->getMask()};
}

std::vector<NetworkAdapterIp*> NetworkAdapter::getIpEntries() const {
    const std::lock_guard lock(ipsMutex_);
    std::vector<NetworkAdapterIp*> entries(ips_.size());
    std::ranges::transform(ips_, entries.begin(), [](const auto& entry) { return entry.get(); });
    return entries;
}

std::vector<NetworkAdapterIp*> NetworkAdapter::getUsableIpEntries() const {
    auto entries = getIpEntries();
    std::erase_if(entries,
                  [](const auto* entry) { return !entry->isHeld() || entry->getIp() == kAnyAddress; });
    return entries;
}

Ipv4 NetworkAdapter::getBroadcastAddress(const NetworkAdapterIp& entry) const {
    return globalDiscovery_ != 0 ? kLimitedBroadcast : entry.getIp() | ~entry.getMask();
}

std::vector<std::shared_ptr<EvisionDevice>> NetworkAdapter::findDevices(
    std::chrono::milliseconds timeout) const {
    std::vector<std::shared_ptr<EvisionDevice>> devices;
    const auto entries = getUsableIpEntries();
    for (NetworkAdapterIp* entry : entries) {
        // All answers are in before the first client is made, because that can take seconds.
        const auto answers = askAllCameras(entry->discoverySocket(), getBroadcastAddress(*entry),
                                           std::max(timeout, kShortestWait), LateAnswers::Drop);
        for (const DiscoveryAnswer& answer : answers.value_or(DiscoveryAnswers{})) {
            if (std::ranges::any_of(devices, [&](const auto& device) {
                    return device->isSameDevice(answer.acknowledge, answer.sender.address);
                })) {
                continue;
            }
            DeviceLocation location = locate(answer, info_, findIpForDevice(entries, answer));
            if (info_.description == kTestInterfaceDescription) {
                location.port = answer.sender.port;
            }
            devices.push_back(std::make_shared<EvisionDevice>(std::move(location), answer.acknowledge));
            // It has just answered, so a failed capability read does not make it lost.
            devices.back()->setReachable();
        }
    }
    return devices;
}

std::shared_ptr<EvisionDevice> NetworkAdapter::rediscover(Ipv4 camera,
                                                          std::chrono::milliseconds timeout) const {
    for (NetworkAdapterIp* entry : getUsableIpEntries()) {
        if (inSameSubnet(entry->getIp(), camera, entry->getMask())) {
            const auto answer =
                askOneCamera(entry->discoverySocket(), camera, std::max(timeout, kShortestWait));
            if (!answer) {
                return nullptr;
            }
            return std::make_shared<EvisionDevice>(locate(*answer, info_, entry->getIp()),
                                                   answer->acknowledge);
        }
    }
    return nullptr;
}

std::optional<DiscoveryAnswers> NetworkAdapter::discover(NetworkAdapterIp& entry,
                                                         std::chrono::milliseconds timeout) const {
    if (entry.getIp() == kAnyAddress) {
        return std::nullopt;
    }
    // A camera that needs longer than the watchers' short wait is seen by their next discovery.
    return askAllCameras(entry.watchSocket(), getBroadcastAddress(entry), timeout, LateAnswers::Count);
}

} // namespace kelcam2
