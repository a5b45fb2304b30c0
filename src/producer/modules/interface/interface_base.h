// The GenTL bookkeeping of an interface: its names, its open state and the queries on its device list.
#pragma once

#include <atomic>
#include <string>

#include "producer/modules/interface/device_list.h"
#include "producer/modules/module_port.h"

namespace kelcam2 {

class CInterfaceBase : public CModulePort {
public:
    const std::string& getID() const { return id_; }

    // False when it was open already.
    bool open() { return !open_.exchange(true); }
    bool isOpen() const override { return open_; }
    // Closes the devices too; they stay in the list.
    void close();

    [[nodiscard]] GC_ERROR GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) override;

    [[nodiscard]] GC_ERROR IFGetInfo(INTERFACE_INFO_CMD command, const InfoReply& reply) const;
    [[nodiscard]] GC_ERROR IFGetParentTL(TL_HANDLE& system) const;
    [[nodiscard]] GC_ERROR IFGetNumDevices(std::uint32_t& count) const;
    [[nodiscard]] GC_ERROR IFGetDeviceID(std::uint32_t index, char* id, size_t* size) const;
    [[nodiscard]] GC_ERROR IFGetDeviceInfo(const char* deviceId, DEVICE_INFO_CMD command,
                                           const InfoReply& reply) const;

protected:
    CInterfaceBase(std::string id, std::string displayName, TL_HANDLE parent);

    std::string traceName() const final { return displayName_; }

    DeviceList& devices() { return devices_; }
    // The number of devices is not available before.
    void markListUpdated() { listUpdated_ = true; }

private:
    std::string portTitle() const override { return "Interface Port(" + id_ + ")"; }

    const std::string id_;
    const std::string displayName_;
    TL_HANDLE parent_;

    std::atomic<bool> open_{false};
    std::atomic<bool> listUpdated_{false};
    DeviceList devices_{handle()};
};

} // namespace kelcam2
