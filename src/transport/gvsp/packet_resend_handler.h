// The handler for sockets, the performance filter driver and the test source. It assembles packets into
// blocks, asks the camera for the ones that are missing, and delivers the blocks in the order of their ids.
#pragma once

#include "transport/gvsp/stream_handler.h"

namespace kelcam2 {

class EvisionPacketResendHandler final : public EvisionStreamHandler {
public:
    EvisionPacketResendHandler(DeliveryCallback callback, std::uint32_t resendHostTimeoutMs);

    std::uint32_t getHeaderOverhead() const override { return gvsp::kIpAndUdpHeaderSize; }
};

} // namespace kelcam2
