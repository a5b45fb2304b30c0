// What a camera says that it can do, and the resend tuning that follows from it.
#pragma once

#include <cstdint>

#include "settings/settings.h"
#include "transport/gvcp/bootstrap.h"
#include "transport/status.h"

namespace kelcam2 {

class ControlChannel;

// Bootstrap registers in host order; each is 0 until it has been read. The bits are in bootstrap.h.
struct Capabilities {
    std::uint32_t gvcp = 0;
    std::uint32_t gvsp = 0;
    std::uint32_t message = 0;
    std::uint32_t streamChannelCount = 0;
    std::uint32_t linkSpeed = 0;

    bool hasGvcp(std::uint32_t bit) const { return (gvcp & bit) != 0; }
    bool hasGvsp(std::uint32_t bit) const { return (gvsp & bit) != 0; }
    bool hasMessage(std::uint32_t bit) const { return (message & bit) != 0; }
    bool isDualLink() const { return linkSpeed == bootstrap::kDualLinkSpeed; }
};

// For the older filter driver. A camera keeps the settings that were in force when it was found.
struct ResendTuning {
    std::uint32_t maxResendsPerImage = settings.maxResendsPerImage;
    std::uint32_t maxResendsPerPacket = settings.maxResendsPerPacket;
    std::uint32_t firstResendWaitPackets = settings.firstResendWaitPackets;
    std::uint32_t firstResendWaitTime = settings.firstResendWaitTime;
    std::uint32_t nextResendWaitPackets = settings.nextResendWaitPackets;
    std::uint32_t nextResendWaitTime = settings.nextResendWaitTime;
};

// Only the GVCP capability and the channel count have to be readable; without them the count becomes 0.
// Any other register that cannot be read keeps its value.
EvisionStatus readCapabilities(ControlChannel& control, Capabilities& capabilities);

} // namespace kelcam2
