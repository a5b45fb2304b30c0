// The GenTL interface of one Ethernet adapter: it finds the cameras behind it, opens them, and watches
// them come and go.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "producer/modules/force_ip_request.h"
#include "producer/modules/interface/interface_base.h"
#include "producer/modules/interface/plug_watch.h"
#include "transport/network/network_adapter.h"

namespace kelcam2 {

// The registers that the system module's port shows for its selected interface.
enum InterfaceRegister : std::uint64_t {
    kInterfaceIdRegister = 0x20010000,
    kInterfaceGatewayRegister = 0x20040000,
    kInterfaceMacRegister = 0x20050000,
    kInterfaceAddressRegister = 0x20070000,
    kInterfaceMaskRegister = 0x20080000,
    kInterfaceIdLengthRegister = 0x20190000,
};

class CInterface final : public CInterfaceBase {
public:
    CInterface(std::shared_ptr<NetworkAdapter> adapter, TL_HANDLE parent);
    ~CInterface() override;

    const std::shared_ptr<NetworkAdapter>& getAdapter() const { return adapter_; }

    [[nodiscard]] GC_ERROR IFUpdateDeviceList(bool8_t* changed, std::uint64_t timeoutMs);
    [[nodiscard]] GC_ERROR IFOpenDevice(const char* deviceId, DEVICE_ACCESS_FLAGS access, DEV_HANDLE& device);

private:
    [[nodiscard]] GC_ERROR registerPnPEvent(EVENT_HANDLE* event) override;
    [[nodiscard]] GC_ERROR unregisterPnPEvent() override;

    bool updateDeviceListIntern(std::chrono::milliseconds timeout);
    bool addDeviceByIp(const char* addressText);

    // The port; see interface_registers.cpp.
    RegisterTable adapterRegisters();
    RegisterTable deviceRegisters();
    RegisterTable plugAndPlayRegisters();
    RegisterTable forceIpRegisters();
    IpAndMask selectedSubnet() const;
    template <class Getter>
    auto ofSelectedDevice(Getter get);
    template <class Getter>
    Register selectedAddress(Getter get);

    const std::shared_ptr<NetworkAdapter> adapter_;
    PlugWatch watch_{devices(), adapter_};

    // One update at a time, so that an older answer never overwrites a newer one. Comes before the
    // device-list lock.
    std::mutex updateMutex_;

    std::atomic<std::uint32_t> subnetSelector_{0};
    std::atomic<std::uint32_t> deviceSelector_{0};
    ForceIpRequest forceIp_;
};

} // namespace kelcam2
