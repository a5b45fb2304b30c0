// The IPv4 addresses in Windows' adapter list that a socket can be bound to and send from.
#pragma once

#include <winsock2.h>
// After the one above.
#include <iphlpapi.h>

#include <vector>

#include "platform/adapter_table.h"

namespace kelcam2::platform {

// The IPv4 unicast addresses of the adapters that are up, each with the mask of its on-link prefix. Left
// out are those that the adapter does not hold for good (still in duplicate-address detection, found to be
// a duplicate, or deprecated) and cluster addresses, which Windows tells most programs not to use.
std::vector<AddressInfo> usableAddresses(const IP_ADAPTER_ADDRESSES* first);

} // namespace kelcam2::platform
