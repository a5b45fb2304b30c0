#include "transport/gvcp/message_channel.h"

#include <array>
#include <mutex>

#include "platform/clock.h"
#include "transport/gvcp/destination.h"

namespace kelcam2 {
namespace {

// Also how long an open or a close waits for the receiving thread.
constexpr std::chrono::milliseconds kReceiveTimeout{10};

} // namespace

EvisionStatus MessageChannel::open(const Capabilities& capabilities, std::uint32_t timeoutMs,
                                   std::uint32_t retries) {
    const std::lock_guard lock(mutex_);
    // An open channel goes whatever the camera answers: the new one takes its registers.
    (void)closeLocked();

    EvisionStatus status = EV_OK;
    auto socket =
        createSocket(SocketType::Plain, {control_.location().ip, 0}, settings.messageSocketSize, status);
    if (status == EV_OK) {
        status = directCameraTo(*socket, timeoutMs, retries);
    }
    if (status != EV_OK) {
        return status;
    }
    if (capabilities.hasMessage(bootstrap::kHasMessageSourcePort)) {
        // A port that cannot be read counts as 0.
        std::uint32_t sourcePort = 0;
        (void)control_.readReg(bootstrap::kMessageSourcePort, sourcePort);
        keepAlive_.start(*socket, sourcePort);
    }
    socket_ = std::move(socket);
    // The camera may number its events anew.
    lastRequestId_.reset();
    return EV_OK;
}

EvisionStatus MessageChannel::close() {
    const std::lock_guard lock(mutex_);
    return closeLocked();
}

EvisionStatus MessageChannel::receive(MutableBytes buffer, std::size_t& size) {
    const std::lock_guard lock(mutex_);
    if (!socket_) {
        return EV_ERR_NOT_CONNECTED;
    }
    Datagram datagram;
    EvisionStatus status =
        socket_->recvFrom(buffer, platform::Deadline(kReceiveTimeout), control_.location().ip, datagram);
    if (status == EV_OK) {
        size = datagram.bytes.size();
        status = accept(datagram);
    }
    keepAlive_.sendIfDue(*socket_, std::chrono::seconds(settings.messageChannelSendInterval));
    return status;
}

EvisionStatus MessageChannel::closeLocked() {
    if (!socket_) {
        return EV_ERR_NOT_CONNECTED;
    }
    const EvisionStatus status = control_.writeReg(bootstrap::kMessagePort, 0);
    socket_.reset();
    return status;
}

EvisionStatus MessageChannel::directCameraTo(CommonSocketInterface& socket, std::uint32_t timeoutMs,
                                             std::uint32_t retries) {
    Destination found;
    EvisionStatus status =
        claimDestination(control_, bootstrap::kMessagePort, bootstrap::kMessageDestination, found);
    if (status != EV_OK) {
        return status;
    }
    status = listenAt(socket, found, control_.location().hostIp, lastPort_);
    if (status != EV_OK && !isMulticastGroup(found.address)) {
        status = socket.bind(found.port, kAnyAddress);
    }
    if (status != EV_OK || found.port != 0) {
        return status;
    }

    // The port comes last, because writing it opens the channel.
    const std::uint16_t port = socket.getLocalPort();
    for (const RegisterWrite write :
         {RegisterWrite{bootstrap::kMessageTimeout, timeoutMs},
          RegisterWrite{bootstrap::kMessageRetries, retries}, RegisterWrite{bootstrap::kMessagePort, port}}) {
        status = control_.writeReg(write.address, write.value);
        if (status != EV_OK) {
            return status;
        }
    }
    lastPort_ = port;
    return EV_OK;
}

EvisionStatus MessageChannel::accept(const Datagram& datagram) {
    const auto event = GvcpHeader::parseCommand(datagram.bytes);
    if (!event) {
        return EV_DEVICE_NO_MESSAGE;
    }
    // A repeat is acknowledged too: the camera repeats because it missed the first acknowledge.
    if ((event->flags() & kFlagAcknowledge) != 0) {
        std::array<std::uint8_t, kGvcpHeaderSize> acknowledge{};
        GvcpHeader{.opcode = answerTo(event->opcode), .id = event->id}.write(acknowledge);
        socket_->setRemotePort(datagram.sender.port);
        // One that is lost makes the camera repeat the event.
        (void)socket_->send(acknowledge);
    }
    const bool repeated = lastRequestId_ == event->id;
    lastRequestId_ = event->id;
    return repeated ? EV_DEVICE_NO_MESSAGE : EV_OK;
}

} // namespace kelcam2
