#include "transport/gvcp/control_channel.h"

#include "platform/clock.h"
#include "transport/gvcp/acknowledges.h"
#include "transport/gvcp/bootstrap.h"

namespace kelcam2 {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPendingMargin{30};
constexpr int kPendingMarginDivisor = 8;

// A PENDING_ACK for another request means that the camera is still busy with an earlier command, so it
// extends the wait too. It promises no answer to this one, so only this many of them count.
constexpr unsigned kMaxForeignPendingAcks = 100;

bool fitsOneMemoryCommand(std::uint32_t address, std::size_t size) {
    return address % kGvcpWordSize == 0 && size % kGvcpWordSize == 0 && size <= kMaxMemoryBytes;
}

} // namespace

// The wait for one acknowledge has one deadline, which only a PENDING_ACK moves.
template <class Acknowledge, class TakeResult>
EvisionStatus ControlChannel::awaitAcknowledge(std::uint16_t requestId, Margin margin,
                                               TakeResult takeResult) {
    const auto extended = [](milliseconds time, Margin kind) {
        return platform::Deadline(time + kPendingMargin +
                                  (kind == Margin::Fixed ? milliseconds(0) : time / kPendingMarginDivisor));
    };
    platform::Deadline deadline{milliseconds(timeoutMs_)};
    unsigned foreignPendingAcks = 0;
    do {
        Datagram datagram;
        const EvisionStatus status = socket_->recvFrom(answer_, deadline, location_.ip, datagram);
        if (status != EV_OK) {
            return status;
        }
        const auto header = GvcpHeader::parse(datagram.bytes);
        const auto pending = timeToCompletion(datagram.bytes);
        if (header && header->id == requestId) {
            const Acknowledge acknowledge(datagram.bytes);
            if (!pending || acknowledge.status() != EV_PENDING_ACK) {
                return acknowledge.status() == EV_OK ? takeResult(acknowledge) : acknowledge.status();
            }
            deadline = extended(*pending, margin);
        } else if (pending && ++foreignPendingAcks <= kMaxForeignPendingAcks) {
            deadline = extended(*pending, Margin::Proportional);
        }
    } while (!deadline.passed());
    return EV_ERR_TIMEOUT;
}

template <class Acknowledge, class TakeResult>
EvisionStatus ControlChannel::transact(const EvisionCommand& command, Margin margin, TakeResult takeResult) {
    const std::lock_guard lock(mutex_);
    for (std::uint32_t resendsLeft = retries_;; --resendsLeft) {
        EvisionStatus status = socket_->send(command.bytes());
        if (status == EV_OK) {
            status = awaitAcknowledge<Acknowledge>(command.requestId(), margin, takeResult);
        }
        if (status == EV_OK) {
            answered_ = true;
        }
        if (status != EV_ERR_TIMEOUT) {
            return status;
        }
        if (resendsLeft == 0) {
            reachable_ = false;
            return status;
        }
    }
}

template <class Acknowledge>
EvisionStatus ControlChannel::write(const EvisionCommand& command) {
    if (const EvisionStatus status = checkUsable(); status != EV_OK) {
        return status;
    }
    return transact<Acknowledge>(command, Margin::Proportional, [](const Acknowledge&) { return EV_OK; });
}

EvisionStatus ControlChannel::open() {
    EvisionStatus status = EV_OK;
    socket_ =
        createSocket(SocketType::Plain, {location_.ip, location_.port}, settings.controlSocketSize, status);
    if (socket_ && socket_->bind(0, location_.hostIp) != EV_OK) {
        // The host address may be gone; this takes a port on all addresses.
        socket_->getLocalPort();
    }
    return status;
}

EvisionStatus ControlChannel::readReg(std::uint32_t address, std::uint32_t& value) {
    if (const EvisionStatus status = checkUsable(); status != EV_OK) {
        return status;
    }
    return transact<EvisionReadregAcknowledge>(
        EvisionReadregCommand(address, true), Margin::Fixed,
        [&](const EvisionReadregAcknowledge& acknowledge) { return acknowledge.getValue(value); });
}

EvisionStatus ControlChannel::readMem(std::uint32_t address, MutableBytes data) {
    if (!fitsOneMemoryCommand(address, data.size())) {
        return EV_ERR_OUT_OF_RANGE;
    }
    if (const EvisionStatus status = checkUsable(); status != EV_OK) {
        return status;
    }
    return transact<EvisionReadmemAcknowledge>(
        EvisionReadmemCommand(address, static_cast<std::uint16_t>(data.size())), Margin::Fixed,
        [&](const EvisionReadmemAcknowledge& acknowledge) { return acknowledge.getData(address, data); });
}

EvisionStatus ControlChannel::writeReg(std::uint32_t address, std::uint32_t value) {
    return writeRegs(std::array{RegisterWrite{address, value}});
}

EvisionStatus ControlChannel::writeRegs(std::span<const RegisterWrite> writes) {
    if (writes.size() > kMaxRegisterWrites) {
        return EV_ERR_OUT_OF_RANGE;
    }
    return writes.empty() ? EV_OK : write<EvisionWriteregAcknowledge>(EvisionWriteregCommand(writes));
}

EvisionStatus ControlChannel::writeMem(std::uint32_t address, Bytes data) {
    if (!fitsOneMemoryCommand(address, data.size())) {
        return EV_ERR_OUT_OF_RANGE;
    }
    return write<EvisionWritememAcknowledge>(EvisionWritememCommand(address, data));
}

EvisionStatus ControlChannel::writeCCP(std::uint32_t value) {
    if (!socket_) {
        return EV_ERR_NOT_CONNECTED;
    }
    if (value == bootstrap::kNoPrivilege) {
        // One release is enough: a camera that misses it lets the privilege expire, and each further try
        // would wait out all the retries again.
        privileged_ = false;
    }
    const EvisionWriteregCommand command(std::array{RegisterWrite{bootstrap::kControlPrivilege, value}});
    return transact<EvisionWriteregAcknowledge>(command, Margin::Fixed,
                                                [&](const EvisionWriteregAcknowledge&) {
                                                    reachable_ = true;
                                                    privileged_ = value != bootstrap::kNoPrivilege;
                                                    return EV_OK;
                                                });
}

// One try: a camera that misses it lets the privilege expire.
void ControlChannel::releasePrivilege() {
    if (privileged_) {
        (void)writeCCP(bootstrap::kNoPrivilege);
    }
}

EvisionStatus ControlChannel::sendHeartbeat() {
    const std::lock_guard lock(mutex_);
    return sendUnacknowledged(EvisionReadregCommand(bootstrap::kControlPrivilege, false));
}

EvisionStatus ControlChannel::sendUnacknowledged(const EvisionCommand& command) {
    const EvisionStatus status = checkUsable();
    return status == EV_OK ? socket_->send(command.bytes()) : status;
}

// A port that cannot be read counts as 0, and the socket stays where it is.
void ControlChannel::moveToPrimaryApplicationPort() {
    std::uint32_t value = 0;
    (void)readReg(bootstrap::kPrimaryApplicationPort, value);
    const auto port = static_cast<std::uint16_t>(value);
    if (port == 0) {
        return;
    }
    // No answer is on its way to the old port while the lock is held, and the socket itself allows sends
    // during the move. When the port is taken, the socket stays where it is.
    const std::lock_guard lock(mutex_);
    if (port != socket_->getLocalPort()) {
        (void)socket_->bind(port, location_.hostIp);
    }
}

EvisionStatus ControlChannel::checkUsable() const {
    if (!socket_) {
        return EV_ERR_NOT_CONNECTED;
    }
    return locking_ && !reachable_ ? EV_ERR_DEVICE_LOST : EV_OK;
}

void ControlChannel::setRetries(std::uint32_t retries) {
    retries_ = retries;
    reachable_ = true;
}

EvisionStatus ControlChannel::storeTimeout(std::atomic<std::uint32_t>& timeout, std::uint32_t ms) {
    if (!socket_) {
        return EV_ERR_NOT_CONNECTED;
    }
    if (!isValidControlChannelTimeout(ms)) {
        return EV_ERR_OUT_OF_RANGE;
    }
    timeout = ms;
    return EV_OK;
}

} // namespace kelcam2
