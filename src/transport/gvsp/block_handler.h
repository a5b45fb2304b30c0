// The handler for the older filter driver, which assembles images and asks for resends itself. It only
// keeps the buffers, the counts and the callback for the receive thread.
#pragma once

#include "transport/gvsp/packet_format.h"
#include "transport/gvsp/stream_handler.h"

namespace kelcam2 {

class EvisionBlockHandler final : public EvisionStreamHandler {
public:
    explicit EvisionBlockHandler(DeliveryCallback callback) : EvisionStreamHandler(std::move(callback)) {}

    // The driver wants to know the data bytes of a packet, so the stream header is overhead too.
    std::uint32_t getHeaderOverhead() const override {
        return gvsp::kIpAndUdpHeaderSize + gvsp::kStandardHeaderSize;
    }
};

} // namespace kelcam2
