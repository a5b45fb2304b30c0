// The open stream channels of one camera, and the camera's registers that start and stop them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "transport/gvcp/control_channel.h"
#include "transport/gvcp/packet_size.h"

namespace kelcam2 {

class EvisionStreamHandler;
class StreamChannel;
struct StreamSetup;

class StreamChannels {
public:
    explicit StreamChannels(ControlChannel& control);
    ~StreamChannels();

    EvisionStatus open(std::uint32_t index, SocketType type);
    EvisionStatus attach(std::uint32_t index, EvisionStreamHandler& handler, const StreamSetup& setup);
    EvisionStatus detach(std::uint32_t index, const EvisionStreamHandler& handler);
    EvisionStatus close(std::uint32_t index);
    void closeAll();

    // The test would end an acquisition on channel 0, so while that is open its packet size is the answer.
    EvisionStatus testPacketSize(const PacketSizeTest& test, std::uint32_t& size);

private:
    void enableChannelFeature(std::uint32_t index);
    EvisionStatus startCamera(std::uint32_t index, std::uint16_t localPort);
    EvisionStatus closeLocked(std::uint32_t index);

    ControlChannel& control_;

    // Held for a whole operation; guards everything below. Taken before the control channel's lock and the
    // handlers' locks, and never by a receive thread.
    std::mutex mutex_;
    std::map<std::uint32_t, std::unique_ptr<StreamChannel>> channels_;
    std::uint16_t lastPort_ = 0;
};

} // namespace kelcam2
