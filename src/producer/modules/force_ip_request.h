// What the ForceIP registers of an interface's or a device's port hold.
#pragma once

#include <atomic>
#include <cstdint>

#include "kelcam2/gentl.h"
#include "platform/adapter_table.h"

namespace kelcam2 {

struct ForceIpRequest {
    std::atomic<std::uint64_t> macToForce{0};
    std::atomic<Ipv4> forcedIp{0};
    std::atomic<Ipv4> forcedMask{0};
    std::atomic<Ipv4> forcedGateway{0};

    // Waits for the camera. A failure sets the last error.
    [[nodiscard]] GC_ERROR send(std::uint32_t adapterIndex) const;
};

} // namespace kelcam2
