// The GVCP control channel to one camera: one transaction at a time, with time-outs, retries and
// PENDING_ACK. Any thread may call any operation.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "settings/settings.h"
#include "transport/gvcp/commands.h"
#include "transport/gvcp/device_location.h"
#include "transport/gvcp/fair_mutex.h"
#include "transport/sockets/socket.h"
#include "transport/status.h"

namespace kelcam2 {

class ControlChannel {
public:
    // The location outlives the channel.
    explicit ControlChannel(const DeviceLocation& location) : location_(location) {}

    // Once, before other threads know the channel. After a failure every command answers
    // EV_ERR_NOT_CONNECTED.
    EvisionStatus open();

    const DeviceLocation& location() const { return location_; }

    // A failed read leaves its output as it was.
    EvisionStatus readReg(std::uint32_t address, std::uint32_t& value);
    EvisionStatus readMem(std::uint32_t address, MutableBytes data);
    EvisionStatus writeReg(std::uint32_t address, std::uint32_t value);
    EvisionStatus writeRegs(std::span<const RegisterWrite> writes);
    EvisionStatus writeMem(std::uint32_t address, Bytes data);

    // Sent even to a camera that counts as lost; its success makes the camera reachable again.
    EvisionStatus writeCCP(std::uint32_t value);
    void releasePrivilege();

    EvisionStatus sendHeartbeat();

    // Never waits for a transaction, because the stream threads call it.
    EvisionStatus sendUnacknowledged(const EvisionCommand& command);

    // The camera knows its controller by address and port. Taking that port when it is free lets an
    // application that was restarted go on without waiting for the heartbeat to expire.
    void moveToPrimaryApplicationPort();

    // Calls the function with the local port, while no transaction runs.
    template <class Function>
    auto whileIdle(Function function) {
        const std::lock_guard lock(mutex_);
        return function(socket_->getLocalPort());
    }

    // EV_OK, EV_ERR_NOT_CONNECTED, or EV_ERR_DEVICE_LOST: whether a command would be sent now.
    EvisionStatus checkUsable() const;

    EvisionStatus setTimeout(std::uint32_t ms) { return storeTimeout(timeoutMs_, ms); }
    std::uint32_t timeout() const { return timeoutMs_; }
    EvisionStatus setPendingTimeout(std::uint32_t ms) { return storeTimeout(pendingTimeoutMs_, ms); }
    std::uint32_t pendingTimeout() const { return pendingTimeoutMs_; }
    void setRetries(std::uint32_t retries);
    std::uint32_t retries() const { return retries_; }
    void setLocking(bool on) { locking_ = on; }
    bool locking() const { return locking_; }
    void setReachable() { reachable_ = true; }
    void setAnswered(bool answered) { answered_ = answered; }
    bool hasAnswered() const { return answered_; }

private:
    static constexpr std::size_t kLongestAnswer = 4096;
    static constexpr std::uint32_t kFirstPendingTimeoutMs = 2;

    // What a PENDING_ACK's time is stretched by: a fixed margin, or that and an eighth.
    enum class Margin { Fixed, Proportional };

    template <class Acknowledge, class TakeResult>
    EvisionStatus transact(const EvisionCommand& command, Margin margin, TakeResult takeResult);
    template <class Acknowledge>
    EvisionStatus write(const EvisionCommand& command);
    template <class Acknowledge, class TakeResult>
    EvisionStatus awaitAcknowledge(std::uint16_t requestId, Margin margin, TakeResult takeResult);

    EvisionStatus storeTimeout(std::atomic<std::uint32_t>& timeout, std::uint32_t ms);

    const DeviceLocation& location_;
    std::unique_ptr<CommonSocketInterface> socket_;

    // Held for a whole transaction. Guards receiving on the socket, binding it, and answer_. It is fair so
    // that a long series of transactions does not hold up the heartbeat.
    FairMutex mutex_;
    std::array<std::uint8_t, kLongestAnswer> answer_{};

    std::atomic<std::uint32_t> timeoutMs_{settings.controlChannelTimeout.load()};
    std::atomic<std::uint32_t> pendingTimeoutMs_{kFirstPendingTimeoutMs};
    std::atomic<std::uint32_t> retries_{settings.controlChannelRetries.load()};
    // With locking, a camera that let a transaction time out counts as lost and is not asked again.
    std::atomic<bool> locking_{settings.useControlChannelLocking.load()};
    std::atomic<bool> reachable_{true};
    std::atomic<bool> answered_{false};
    std::atomic<bool> privileged_{false};
};

} // namespace kelcam2
