// Start-up and shutdown of all that the transport shares: the socket library, the filter-driver
// connectors, the resend timer, the packet dropper and the adapter list.
#pragma once

#include <filesystem>

#include "transport/status.h"

namespace kelcam2 {

// The folder is that of the library's file. A second start only makes up for what is missing.
// Neither call may overlap with any other use of the transport.
EvisionStatus startNetwork(const std::filesystem::path& folder);

// Whoever holds an adapter record or a client lets go of it first: its sockets do not outlive this.
void shutdownNetwork();

} // namespace kelcam2
