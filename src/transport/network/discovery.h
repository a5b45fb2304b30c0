// One DISCOVERY request on a socket of a host address, and the answers to it.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "transport/gvcp/acknowledges.h"
#include "transport/network/network_adapter_ip.h"

namespace kelcam2 {

struct DiscoveryAnswer {
    // The camera's address is the datagram's source, not the one that the acknowledge names.
    Endpoint sender;
    EvisionDiscoveryAcknowledge acknowledge;

    bool isFromSameCamera(const DiscoveryAnswer& other) const {
        return sender.address == other.sender.address && acknowledge.isSameMac(other.acknowledge);
    }
};

using DiscoveryAnswers = std::vector<DiscoveryAnswer>;

// What becomes of the answers to an earlier request that came after its wait had ended.
enum class LateAnswers { Drop, Count };

// One answer for each camera. The wait ends when no further camera has answered for the time-out.
// Nothing when the request could not be sent.
std::optional<DiscoveryAnswers> askAllCameras(RequestSocket& from, Ipv4 broadcastAddress,
                                              std::chrono::milliseconds timeout, LateAnswers lateAnswers);

// The first answer from that address, if there is one.
std::optional<DiscoveryAnswer> askOneCamera(RequestSocket& from, Ipv4 camera,
                                            std::chrono::milliseconds timeout);

} // namespace kelcam2
