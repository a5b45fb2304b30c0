// Gives a camera a new address by broadcast, which also reaches one that sits in a foreign subnet.
#pragma once

#include <cstdint>

#include "platform/adapter_table.h"
#include "transport/status.h"

namespace kelcam2 {

// Blocks for up to three tries of 3 s. A camera that does not acknowledge has succeeded all the same
// when a discovery shows it with the new values. EV_ERR_NO_ADAPTER when the adapter is not listed or
// has no address.
EvisionStatus forceIp(std::uint32_t adapterIndex, const MacAddress& mac, Ipv4 ip, Ipv4 mask, Ipv4 gateway);

} // namespace kelcam2
