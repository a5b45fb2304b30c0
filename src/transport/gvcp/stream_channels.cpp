#include "transport/gvcp/stream_channels.h"

#include "transport/gvcp/destination.h"
#include "transport/gvcp/stream_channel.h"

namespace kelcam2 {

using bootstrap::ofChannel;

StreamChannels::StreamChannels(ControlChannel& control) : control_(control) {}

StreamChannels::~StreamChannels() = default;

EvisionStatus StreamChannels::open(std::uint32_t index, SocketType type) {
    const std::lock_guard lock(mutex_);
    if (channels_.contains(index)) {
        return EV_ERR_CHANNEL_OPEN;
    }
    enableChannelFeature(index);

    const DeviceLocation& location = control_.location();
    EvisionStatus status = EV_OK;
    auto socket = createSocket(type, {location.ip, 0}, settings.streamSocketSize, status);
    Destination found;
    if (status == EV_OK) {
        status = claimDestination(control_, ofChannel(bootstrap::kStreamPort, index),
                                  ofChannel(bootstrap::kStreamDestination, index), found);
    }
    if (status == EV_OK) {
        status = listenAt(*socket, found, location.hostIp, lastPort_);
    }
    if (status == EV_OK) {
        channels_.emplace(index, std::make_unique<StreamChannel>(control_, std::move(socket), type));
    }
    return status;
}

EvisionStatus StreamChannels::attach(std::uint32_t index, EvisionStreamHandler& handler,
                                     const StreamSetup& setup) {
    const std::lock_guard lock(mutex_);
    const auto entry = channels_.find(index);
    if (entry == channels_.end()) {
        return EV_ERR_CHANNEL_NOT_FOUND;
    }
    StreamChannel& channel = *entry->second;
    if (channel.handler() == &handler) {
        return EV_ERR_HANDLER_ATTACHED;
    }
    const EvisionStatus status = channel.attach(handler, setup);
    return status == EV_OK ? startCamera(index, channel.localPort()) : status;
}

EvisionStatus StreamChannels::detach(std::uint32_t index, const EvisionStreamHandler& handler) {
    const std::lock_guard lock(mutex_);
    const auto entry = channels_.find(index);
    if (entry == channels_.end()) {
        return EV_ERR_CHANNEL_NOT_FOUND;
    }
    if (entry->second->handler() != &handler) {
        return EV_ERR_OTHER_HANDLER;
    }
    entry->second->detach();
    return EV_OK;
}

EvisionStatus StreamChannels::close(std::uint32_t index) {
    const std::lock_guard lock(mutex_);
    return closeLocked(index);
}

void StreamChannels::closeAll() {
    const std::lock_guard lock(mutex_);
    while (!channels_.empty()) {
        // The channel is there, so it closes.
        (void)closeLocked(channels_.begin()->first);
    }
}

EvisionStatus StreamChannels::testPacketSize(const PacketSizeTest& test, std::uint32_t& size) {
    size = kMinPacketSize;
    if (test.maximum > kMaxPacketSize) {
        return EV_DEVICE_INVALID_PARAMETER;
    }
    const std::lock_guard lock(mutex_);
    if (!channels_.contains(0)) {
        return runPacketSizeTest(control_, test, size);
    }
    const EvisionStatus status = control_.readReg(bootstrap::kStreamPacketSize, size);
    size &= bootstrap::kPacketSizeMask;
    return status;
}

// A camera without the feature streams all the same, so nothing here is an error. Extended chunk data is
// the only mode of the channel that the receiver parses, so the camera's other settings stay as they are.
void StreamChannels::enableChannelFeature(std::uint32_t index) {
    std::uint32_t capability = 0;
    (void)control_.readReg(ofChannel(bootstrap::kStreamCapability, index), capability);
    if ((capability & bootstrap::kExtendedChunkData) == 0) {
        return;
    }
    const std::uint32_t address = ofChannel(bootstrap::kStreamConfiguration, index);
    std::uint32_t configuration = 0;
    if (control_.readReg(address, configuration) == EV_OK &&
        (configuration & bootstrap::kExtendedChunkData) == 0) {
        (void)control_.writeReg(address, configuration | bootstrap::kExtendedChunkData);
    }
}

// A camera that has a port already streams there, and the socket was bound to that port.
EvisionStatus StreamChannels::startCamera(std::uint32_t index, std::uint16_t localPort) {
    std::uint32_t port = 0;
    EvisionStatus status = control_.readReg(ofChannel(bootstrap::kStreamPort, index), port);
    if (status != EV_OK || static_cast<std::uint16_t>(port) != 0) {
        return status;
    }
    status = control_.writeReg(ofChannel(bootstrap::kStreamPort, index), localPort);
    if (status == EV_OK) {
        lastPort_ = localPort;
    }
    return status;
}

// The host lets go of the channel whatever the camera answers.
EvisionStatus StreamChannels::closeLocked(std::uint32_t index) {
    (void)control_.writeReg(ofChannel(bootstrap::kStreamPort, index), 0);
    return channels_.erase(index) != 0 ? EV_OK : EV_ERR_CHANNEL_NOT_FOUND;
}

} // namespace kelcam2
