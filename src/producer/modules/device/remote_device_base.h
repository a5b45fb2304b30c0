// The GenTL side of a camera's own port: who the camera is, what access is held, and where its
// descriptions lie.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "producer/modules/device/access_state.h"
#include "producer/modules/gentl_port.h"
#include "producer/modules/port_info.h"

namespace kelcam2 {

// Set for good by KELCAM2_DEVICE_INFO_HANDLE. The registers of every device and the port info of every
// remote device then answer without an open.
inline constinit std::atomic<bool> deviceModeUnlocked{false};

class CRemoteDeviceBase : public CGenTLPort {
public:
    [[nodiscard]] GC_ERROR GetPortInfo(PORT_INFO_CMD command, const InfoReply& reply) override;
    [[nodiscard]] GC_ERROR GetPortURL(char* urls, size_t* size) override;
    [[nodiscard]] GC_ERROR GetNumPortURLs(std::uint32_t& count) override;
    [[nodiscard]] GC_ERROR GetPortURLInfo(std::uint32_t index, URL_INFO_CMD command,
                                          const InfoReply& reply) override;

    // Answers whether or not the remote device is open.
    [[nodiscard]] GC_ERROR getInfo(DEVICE_INFO_CMD command, const InfoReply& reply) const;

    // The camera's MAC, as in 00_11_22_aa_bb_cc.
    const std::string& getID() const { return id_; }
    const std::string& getVendor() const { return vendor_; }
    const std::string& getModel() const { return model_; }

    // The first two may ask the camera.
    virtual DEVICE_ACCESS_STATUS getAccessStatus() const = 0;
    virtual std::string getDisplayName() const = 0;
    virtual std::string getSerialNumber() const = 0;

    bool isOpen() const final { return connected_; }
    RemoteAccessState accessState() const { return accessState_; }
    bool hasControlAccess() const { return isInControl(accessState_); }

protected:
    CRemoteDeviceBase(std::string id, std::string vendor, std::string model);

    void markOpen(RemoteAccessState state, std::vector<PortUrlRecord> urls);
    // Returns the access that was held.
    RemoteAccessState markClosed();

    // Returns the result of a register access, and stores the last error when it is a failure.
    [[nodiscard]] static GC_ERROR reportError(GC_ERROR code, const char* operation);

private:
    std::vector<PortUrlRecord> urlRecords() const;

    const std::string id_;
    const std::string vendor_;
    const std::string model_;

    std::atomic<bool> connected_{false};
    std::atomic<RemoteAccessState> accessState_{RemoteAccessState::NeverOpened};

    mutable std::mutex urlsMutex_; // guards urls_
    std::vector<PortUrlRecord> urls_;
};

} // namespace kelcam2
