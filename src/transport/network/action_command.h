// Tells a group of cameras to act, at once or at a given time, and collects their acknowledges.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/endpoint.h"
#include "transport/status.h"

namespace kelcam2 {

struct ActionRequest {
    std::vector<Ipv4> interfaceAddresses; // the host addresses to broadcast from
    std::vector<Ipv4> deviceAcknowledges; // one acknowledge is awaited for each of these cameras
    std::uint32_t deviceKey = 0;
    std::uint32_t groupKey = 0;
    std::uint32_t groupMask = 0;
    std::int64_t actionTime = -1;      // ns; negative means at once
    std::chrono::milliseconds wait{0}; // zero asks for no acknowledge
};

// When nothing was sent: EV_ERR_NO_ADAPTER, or the status of the failed send. Otherwise EV_ERR_TIMEOUT
// when acknowledges are missing, and else EV_ERR_INVALID_ANSWER when a camera answered with an error.
EvisionStatus sendActionCommand(const ActionRequest& request);

} // namespace kelcam2
