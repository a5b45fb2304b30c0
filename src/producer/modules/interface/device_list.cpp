#include "producer/modules/interface/device_list.h"

#include <algorithm>

#include "settings/settings.h"
#include "trace/trace.h"
#include "transport/gvcp/device.h"

namespace kelcam2 {
namespace {

// Such a camera has not moved, from wherever else it answers. A new client would cost it its control.
bool answersAtItsAddress(const EvisionDevice& known, const std::vector<DeviceList::Client>& answered) {
    return std::ranges::any_of(answered, [&known](const DeviceList::Client& client) {
        return client->getMacAddress() == known.getMacAddress() && client->getIp() == known.getIp();
    });
}

} // namespace

DeviceList::~DeviceList() {
    while (!listed_.empty()) {
        listed_.pop_back();
    }
}

DeviceList::Leftovers::~Leftovers() {
    // A stream may still hold a replaced client, but must not go on receiving through it.
    for (const Client& client : replacedClients) {
        client->closeAllChannels();
    }
}

std::size_t DeviceList::size() const {
    const std::lock_guard lock(mutex_);
    return listed_.size();
}

DeviceList::Device DeviceList::at(std::size_t index) const {
    const std::lock_guard lock(mutex_);
    return index < listed_.size() ? listed_[index] : nullptr;
}

DeviceList::Device DeviceList::findDevice(std::string_view name) const {
    const std::lock_guard lock(mutex_);
    const auto found = std::ranges::find_if(listed_, [name](const Device& device) {
        const Client client = device->getEvisionDevice();
        return name == device->getID() || name == client->getUserDefinedName() ||
               name == client->getIpString();
    });
    return found != listed_.end() ? *found : nullptr;
}

void DeviceList::add(const Client& client) {
    Leftovers leftovers;
    const std::lock_guard lock(mutex_);
    takeIn(client, {client}, leftovers);
}

bool DeviceList::update(const std::vector<Client>& answered) {
    Leftovers leftovers;
    const std::lock_guard lock(mutex_);
    bool changed = detachSilent(answered);
    for (const Client& client : answered) {
        changed |= takeIn(client, answered, leftovers);
    }
    releaseDetached(leftovers);
    return changed;
}

bool DeviceList::detachSilent(const std::vector<Client>& answered) {
    const std::size_t before = listed_.size();
    for (auto device = listed_.begin(); device != listed_.end();) {
        const Client client = (*device)->getEvisionDevice();
        if (std::ranges::count(answered, client->getMacAddress(), &EvisionDevice::getMacAddress) != 0) {
            ++device;
            continue;
        }
        updatePlugMap(client->getMac(), client->getSerialNumber(), false);
        detachedDevices_.push_back(*device);
        device = listed_.erase(device);
    }
    return listed_.size() != before;
}

bool DeviceList::takeIn(const Client& client, const std::vector<Client>& answered, Leftovers& leftovers) {
    client->setTestDataDump(settings.testDataDebugOutput);
    const auto known = std::ranges::find(listed_, client->getMacAddress(), [](const Device& device) {
        return device->getEvisionDevice()->getMacAddress();
    });
    const bool isNew = known == listed_.end();
    if (isNew) {
        listed_.push_back(makeModule<CDevice>(client, owner_));
    } else if (!answersAtItsAddress(*(*known)->getEvisionDevice(), answered)) {
        leftovers.replacedClients.push_back((*known)->getRemoteDevice().setEvisionDevice(client));
    }
    updatePlugMap(client->getMac(), client->getSerialNumber(), true);
    return isNew;
}

void DeviceList::releaseDetached(Leftovers& leftovers) {
    // Whoever holds a copy may be about to open the device. Copies are made under the lock only.
    const auto unused =
        std::partition(detachedDevices_.begin(), detachedDevices_.end(),
                       [](const Device& device) { return device.use_count() > 1 || device->isOpen(); });
    std::move(unused, detachedDevices_.end(), std::back_inserter(leftovers.devices));
    detachedDevices_.erase(unused, detachedDevices_.end());
}

void DeviceList::closeAll() {
    std::vector<Device> devices;
    {
        const std::lock_guard lock(mutex_);
        devices = listed_;
        devices.insert(devices.end(), detachedDevices_.begin(), detachedDevices_.end());
    }
    for (const Device& device : devices) {
        device->DevClose();
    }
}

std::vector<ListedCamera> DeviceList::getListedCameras() const {
    std::vector<ListedCamera> cameras;
    cameras.reserve(listed_.size());
    for (const Device& device : listed_) {
        cameras.push_back({device->getEvisionDevice(), device->isOpen()});
    }
    return cameras;
}

bool DeviceList::updatePlugMap(const std::string& mac, const std::string& serial, bool add) {
    constexpr const char* kOrigin = "CInterface::updatePlugMap";
    if (add ? !plugMap_.try_emplace(mac, serial).second : plugMap_.erase(mac) == 0) {
        return false;
    }
    const auto plugged = static_cast<int>(plugMap_.size());
    if (add) {
        traceInfo("%s add camera with MAC:%s SN:%s reveive, send addEvent size:%d", kOrigin, mac, serial,
                  plugged);
    } else {
        traceInfo("%s remove camera with MAC:%s SN:%s reveive, send removeEvent size:%d", kOrigin, mac,
                  serial, plugged);
    }
    pnpEvent_.fire(kDeviceIdPrefix + mac, serial, add ? KELCAM2_PNP_ADDED : KELCAM2_PNP_REMOVED);
    return true;
}

} // namespace kelcam2
