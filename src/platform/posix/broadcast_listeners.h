// On Linux a socket that is bound to an adapter's address hears no broadcasts, but a camera in a foreign
// subnet answers with one. Further sockets on the same port hear them in its place.
#pragma once

#include <vector>

#include "platform/posix/socket_descriptor.h"

namespace kelcam2::platform {

// For the limited broadcast and that of the address's subnet.
inline constexpr std::size_t kMostBroadcastListeners = 2;

// Sockets that receive the broadcasts to the port which arrive on the adapter that has the address, and
// no others. None when no adapter has it.
std::vector<SocketDescriptor> openBroadcastListeners(Endpoint local);

} // namespace kelcam2::platform
