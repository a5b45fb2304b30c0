// Finds the largest packet size that gets from the camera to the host, by having stream channel 0 fire
// ever larger test packets.
#pragma once

#include <cstdint>

#include "transport/gvcp/control_channel.h"

namespace kelcam2 {

// Packet sizes count the IP and UDP headers.
inline constexpr std::uint32_t kMinPacketSize = 576;
inline constexpr std::uint32_t kMaxPacketSize = 16380;

struct PacketSizeTest {
    std::uint32_t maximum = kMinPacketSize;
    bool hasSourcePort = false; // the camera tells the port it streams from
    bool hasTestData = false;   // its test packets carry a known sequence
    bool dumpTestData = false;
};

// Channel 0 must be idle; its registers are restored afterwards. The size is raised to each one that
// arrives intact, and the status tells why the test ended short of the maximum: EV_ERR_TIMEOUT when the
// next test packet did not come in time, EV_ERR_INVALID_ANSWER when it came damaged.
EvisionStatus runPacketSizeTest(ControlChannel& control, const PacketSizeTest& test, std::uint32_t& size);

} // namespace kelcam2
