// The process-wide list of the host's Ethernet adapters, in the order in which they were first seen.
// Any thread may use it. A record that leaves the list lives on while anything refers to it.
#pragma once

#include <memory>
#include <vector>

#include "transport/network/network_adapter.h"

namespace kelcam2 {

using AdapterList = std::vector<std::shared_ptr<NetworkAdapter>>;

// Brings the list and the records' addresses up to date with the operating system, and copies it.
AdapterList getAdapters();

// A copy of the list as it stands.
AdapterList listedAdapters();

// Brings only the addresses of the listed records up to date.
void refreshAdapterIps();

void clearAdapters();

} // namespace kelcam2
