#include "transport/gvcp/capabilities.h"

#include <algorithm>

#include "transport/gvcp/control_channel.h"

namespace kelcam2 {

EvisionStatus readCapabilities(ControlChannel& control, Capabilities& capabilities) {
    capabilities.streamChannelCount = 0;
    EvisionStatus status = control.readReg(bootstrap::kGvcpCapability, capabilities.gvcp);
    if (status != EV_OK) {
        return status;
    }
    if (capabilities.hasGvcp(bootstrap::kHasPrimaryApplicationPort)) {
        control.moveToPrimaryApplicationPort();
    }
    status = control.readReg(bootstrap::kStreamChannelCount, capabilities.streamChannelCount);
    if (status != EV_OK) {
        return status;
    }
    capabilities.streamChannelCount =
        std::min(capabilities.streamChannelCount, bootstrap::kMaxStreamChannels);
    // A register that cannot be read keeps its last value, at first none of its capabilities.
    (void)control.readReg(bootstrap::kGvspCapability, capabilities.gvsp);
    (void)control.readReg(bootstrap::kMessageCapability, capabilities.message);
    if (capabilities.hasGvcp(bootstrap::kHasLinkSpeed)) {
        (void)control.readReg(bootstrap::kLinkSpeed, capabilities.linkSpeed);
    }
    return EV_OK;
}

} // namespace kelcam2
