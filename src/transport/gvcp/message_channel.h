// The channel on which a camera sends its events. One thread may loop on receive() while others open
// and close it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "transport/gvcp/capabilities.h"
#include "transport/gvcp/control_channel.h"
#include "transport/gvcp/fair_mutex.h"
#include "transport/gvcp/keep_alive.h"

namespace kelcam2 {

class MessageChannel {
public:
    explicit MessageChannel(ControlChannel& control) : control_(control) {}

    // The time-out and retries are the camera's, for its event packets. A failure leaves the channel closed.
    EvisionStatus open(const Capabilities& capabilities, std::uint32_t timeoutMs, std::uint32_t retries);
    EvisionStatus close();

    // Acknowledges a packet that asks for it. EV_DEVICE_NO_MESSAGE for a malformed or repeated one.
    EvisionStatus receive(MutableBytes buffer, std::size_t& size);

private:
    EvisionStatus closeLocked();
    EvisionStatus directCameraTo(CommonSocketInterface& socket, std::uint32_t timeoutMs,
                                 std::uint32_t retries);
    EvisionStatus accept(const Datagram& datagram);

    ControlChannel& control_;

    // Guards everything below. Taken before the control channel's lock.
    FairMutex mutex_;
    std::unique_ptr<CommonSocketInterface> socket_; // null while closed
    std::uint16_t lastPort_ = 0;
    std::optional<std::uint16_t> lastRequestId_;
    KeepAlive keepAlive_;
};

} // namespace kelcam2
