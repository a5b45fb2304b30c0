// The client for one GigE Vision camera: a facade over its control, message and stream channels.
// Owners hold it by std::shared_ptr, and any thread may call any operation at any time.
//
// Register values are in host order; memory is bytes as the camera holds them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "transport/gvcp/acknowledges.h"
#include "transport/gvcp/bootstrap.h"
#include "transport/gvcp/capabilities.h"
#include "transport/gvcp/control_channel.h"
#include "transport/gvcp/device_location.h"
#include "transport/gvcp/message_channel.h"
#include "transport/gvcp/packet_size.h"
#include "transport/gvcp/stream_channels.h"
#include "transport/gvsp/resend_sender.h"
#include "transport/sockets/filter_drivers.h"

namespace kelcam2 {

class EvisionDevice final : public ResendSender {
public:
    // Reads the capabilities, unless the camera is in a foreign subnet. A failure shows at the first command.
    EvisionDevice(DeviceLocation location, const EvisionDiscoveryAcknowledge& acknowledge);
    // Closes every channel and gives up the privilege.
    ~EvisionDevice();
    EvisionDevice(const EvisionDevice&) = delete;
    EvisionDevice& operator=(const EvisionDevice&) = delete;

    // What discovery found.
    const DeviceLocation& getLocation() const { return location_; }
    Ipv4 getIp() const { return location_.ip; }
    std::string getIpString() const;
    Ipv4 getSubnetMask() const { return location_.subnetMask; }
    Ipv4 getGateway() const { return location_.gateway; }
    Ipv4 getHostIp() const { return location_.hostIp; }
    const std::string& getAdapterName() const { return location_.adapterName; }
    std::uint32_t getAdapterIndex() const { return location_.adapterIndex; }
    MacAddress getMacAddress() const { return acknowledge_.getMacAddress(); }
    std::string getMac() const { return acknowledge_.getMac(); }
    std::string getManufacturerName() const { return acknowledge_.getManufacturerName(); }
    std::string getManufacturerInfo() const { return acknowledge_.getManufacturerInfo(); }
    std::string getModelName() const { return acknowledge_.getModelName(); }
    std::string getSerialNumber() const { return acknowledge_.getSerialNumber(); }
    std::string getUserDefinedName() const { return acknowledge_.getUserDefinedName(); }
    bool makerPrefixMatch() const;
    bool isSameDevice(const EvisionDiscoveryAcknowledge& acknowledge, Ipv4 sender) const;

    EvisionStatus readCapabilities();
    Capabilities getCapabilities() const;

    // Registers and memory. A failed read leaves its output as it was. Memory goes in whole, aligned
    // words, at most kMaxMemoryBytes at a time; writeRegs takes at most kMaxRegisterWrites.
    EvisionStatus readReg(std::uint32_t address, std::uint32_t& value) {
        return control_.readReg(address, value);
    }
    EvisionStatus readCCP(std::uint32_t& value) { return readReg(bootstrap::kControlPrivilege, value); }
    EvisionStatus readMem(std::uint32_t address, MutableBytes data) {
        return control_.readMem(address, data);
    }
    EvisionStatus writeReg(std::uint32_t address, std::uint32_t value) {
        return control_.writeReg(address, value);
    }
    EvisionStatus writeRegs(std::span<const RegisterWrite> writes);
    EvisionStatus writeCCP(std::uint32_t value) { return control_.writeCCP(value); }
    EvisionStatus writeMem(std::uint32_t address, Bytes data);
    EvisionStatus writeMemWord(std::uint32_t address, std::uint32_t word);
    EvisionStatus sendHeartbeat() { return control_.sendHeartbeat(); }

    void sendPacketResend(std::uint32_t channel, std::uint64_t blockId, std::uint32_t first,
                          std::uint32_t last, bool extendedIds) override;

    // Time-outs are 2 to 60000 ms. Setting the retries also makes a lost camera reachable again.
    EvisionStatus setControlChannelTimeout(std::uint32_t ms) { return control_.setTimeout(ms); }
    std::uint32_t getControlChannelTimeout() const { return control_.timeout(); }
    EvisionStatus setPendingTimeout(std::uint32_t ms) { return control_.setPendingTimeout(ms); }
    std::uint32_t getPendingTimeout() const { return control_.pendingTimeout(); }
    void setControlChannelRetries(std::uint32_t retries) { control_.setRetries(retries); }
    std::uint32_t getControlChannelRetries() const { return control_.retries(); }
    void setUseControlChannelLocking(bool on) { control_.setLocking(on); }
    bool getUseControlChannelLocking() const { return control_.locking(); }
    void setReachable() { control_.setReachable(); }
    void setAnswered(bool answered) { control_.setAnswered(answered); }
    bool hasAnswered() const { return control_.hasAnswered(); }

    // Events. A receive waits about 10 ms at most; with EV_OK the buffer holds a packet of `size` bytes.
    EvisionStatus openMessageChannel(std::uint32_t timeoutMs, std::uint32_t retries);
    EvisionStatus closeMessageChannel() { return messages_.close(); }
    EvisionStatus receiveMessage(MutableBytes buffer, std::size_t& size) {
        return messages_.receive(buffer, size);
    }

    // Streams. The camera streams from the attach until the close. The handler has to live until it is
    // detached or its channel is closed, and its callback must not call these operations.
    EvisionStatus openStreamChannel(std::uint32_t channel, SocketType type);
    EvisionStatus attachStreamHandler(std::uint32_t channel, EvisionStreamHandler& handler);
    EvisionStatus detachStreamHandler(std::uint32_t channel, EvisionStreamHandler& handler) {
        return streams_.detach(channel, handler);
    }
    EvisionStatus closeStreamChannel(std::uint32_t channel) { return streams_.close(channel); }

    // Closes the stream channels and gives up the privilege. The message channel stays.
    void closeAllChannels();

    // The largest packet size that reaches the host. Also after a failure the size is one that can be used.
    EvisionStatus testPacketSize(std::uint32_t& size, std::uint32_t maximum);
    // Makes the test write the test data that it compares to the debugger.
    void setTestDataDump(bool on) { testDataDump_ = on; }

    // Finds out whether a filter driver is bound to the camera's adapter, and remembers which.
    bool checkFilterDriver();
    FilterDriver getBoundFilterDriver() const { return boundDriver_; }

private:
    const DeviceLocation location_;
    const EvisionDiscoveryAcknowledge acknowledge_;

    ControlChannel control_{location_};
    MessageChannel messages_{control_};
    StreamChannels streams_{control_};

    // Guards capabilities_ and resendTuning_. Never held across a transaction.
    mutable std::mutex mutex_;
    Capabilities capabilities_;
    ResendTuning resendTuning_;

    std::atomic<FilterDriver> boundDriver_{FilterDriver::None};
    std::atomic<bool> testDataDump_{false};
};

} // namespace kelcam2
