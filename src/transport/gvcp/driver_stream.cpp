#include "transport/gvcp/driver_stream.h"

namespace kelcam2 {

EvisionStatus openPacketFilterStream(FilterSocket& socket, ControlChannel& control,
                                     const EvisionStreamHandler& handler) {
    const std::vector<EvisionBlock*> blocks = handler.getBuffers();
    if (blocks.empty()) {
        return EV_ERR_NO_BUFFERS;
    }
    const auto payloadSize = static_cast<std::uint16_t>(blocks.front()->getPacketPayloadSize());
    return control.whileIdle([&](std::uint16_t) {
        return socket.openPacketStream(payloadSize, handler.getFilterDriverBufferCount());
    });
}

EvisionStatus openFilterStream(FilterSocket& socket, ControlChannel& control,
                               const EvisionStreamHandler& handler, std::uint32_t channel,
                               const ResendTuning& tuning) {
    const std::vector<EvisionBlock*> blocks = handler.getBuffers();
    return control.whileIdle([&](std::uint16_t controlPort) {
        return socket.openImageStream({.channel = static_cast<std::uint16_t>(channel),
                                       .controlPort = controlPort,
                                       .maxResendsPerImage = tuning.maxResendsPerImage,
                                       .maxResendsPerPacket = tuning.maxResendsPerPacket,
                                       .firstResendWaitPackets = tuning.firstResendWaitPackets,
                                       .firstResendWaitTime = tuning.firstResendWaitTime,
                                       .nextResendWaitPackets = tuning.nextResendWaitPackets,
                                       .nextResendWaitTime = tuning.nextResendWaitTime},
                                      blocks);
    });
}

} // namespace kelcam2
