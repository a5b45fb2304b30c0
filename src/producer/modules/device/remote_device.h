// The port of a GigE Vision camera. It owns the camera's control client, holds the control privilege
// while it is open, and turns port accesses into transactions (remote_port.cpp).
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "producer/modules/device/remote_device_base.h"
#include "producer/modules/device/stream_list.h"
#include "producer/threads/client_source.h"
#include "producer/threads/heartbeat_thread.h"

namespace kelcam2 {

class CRemoteDevice final : public CRemoteDeviceBase, public ClientSource {
public:
    // The client is not null. The streams are those of the device, which outlive this object.
    CRemoteDevice(std::shared_ptr<EvisionDevice> client, const StreamList& streams);
    ~CRemoteDevice() override;

    // The device runs these one at a time. Closing a closed remote device does nothing.
    [[nodiscard]] GC_ERROR open(DEVICE_ACCESS_FLAGS access, std::optional<std::uint16_t> switchoverKey);
    void close();

    [[nodiscard]] GC_ERROR ReadPort(std::uint64_t address, void* buffer, size_t* size) override;
    [[nodiscard]] GC_ERROR WritePort(std::uint64_t address, const void* buffer, size_t* size) override;
    [[nodiscard]] GC_ERROR WritePortStacked(std::span<PORT_REGISTER_STACK_ENTRY> entries,
                                            size_t& done) override;

    DEVICE_ACCESS_STATUS getAccessStatus() const override;
    std::string getDisplayName() const override;
    std::string getSerialNumber() const override;

    // Never null.
    std::shared_ptr<EvisionDevice> getEvisionDevice() const override;

    // For a camera that has a new address; returns the old client. An open device stays open and reads
    // through the new client, but control and channels come back only with the next open.
    std::shared_ptr<EvisionDevice> setEvisionDevice(std::shared_ptr<EvisionDevice> client);

    bool isHeartbeatEnabled() const { return heartbeat_.isEnabled(); }
    // Whether the camera is of the maker's ZT5 platform.
    bool zt5ChunkMode() const { return zt5ChunkMode_; }

private:
    std::string traceName() const override;

    void releaseControl();

    bool startHeartbeat(std::optional<std::uint32_t> timeoutMs);
    void setHeartbeatTimeout(std::uint32_t ms);
    void enableHeartbeat(bool on);

    // What a write answers. A stream that could not go on after a change of its packet size has set the
    // last error already, and the port keeps that text.
    struct [[nodiscard]] WriteResult {
        GC_ERROR code = GC_ERR_SUCCESS;
        bool reported = false;
    };

    [[nodiscard]] static GC_ERROR failNotOpen();
    [[nodiscard]] static GC_ERROR report(WriteResult result, const char* operation);
    bool canJoinBatch(const PORT_REGISTER_STACK_ENTRY& entry) const;
    WriteResult writePort(std::uint64_t address, const void* buffer, std::size_t size);
    WriteResult write(std::uint32_t address, Bytes data);
    WriteResult writeRegister(EvisionDevice& client, std::uint32_t address, std::uint32_t value);
    WriteResult writePacketSize(EvisionDevice& client, std::uint32_t channel, std::uint32_t value);
    WriteResult writeMemory(EvisionDevice& client, std::uint32_t address, Bytes data);
    WriteResult writeIntoWord(EvisionDevice& client, std::uint32_t address, Bytes data);
    bool needsPlatformWriteHook(std::uint64_t address) const;

    const StreamList& streams_;
    const bool zt5ChunkMode_;

    mutable std::mutex mutex_; // guards client_ and displayName_; no other lock is taken under it
    std::shared_ptr<EvisionDevice> client_;
    mutable std::string displayName_; // the latest that the camera gave

    // Held to start or stop the heartbeat, so that a write which overlaps the close cannot revive it.
    std::mutex heartbeatMutex_;
    CHeartBeatThread heartbeat_{*this};
};

} // namespace kelcam2
