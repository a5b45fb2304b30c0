// The rows of Windows' IPv4 address table that a socket can be bound to.
#pragma once

#include <winsock2.h>
// After the one above.
#include <iphlpapi.h>

#include <span>
#include <vector>

#include "platform/adapter_table.h"

namespace kelcam2::platform {

// Leaves out the addresses of an adapter without link, those being deleted, and those that are still in
// duplicate-address detection: a bind to one of them fails.
std::vector<AddressInfo> usableAddresses(std::span<const MIB_IPADDRROW> rows);

} // namespace kelcam2::platform
