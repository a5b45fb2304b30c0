// Opens a filter driver's stream for a channel, with what the handler and the camera client know.
#pragma once

#include <cstdint>

#include "transport/gvcp/capabilities.h"
#include "transport/gvcp/control_channel.h"
#include "transport/gvsp/stream_handler.h"
#include "transport/sockets/filter_socket.h"

namespace kelcam2 {

// Both wait until no transaction runs, and answer EV_OK only when the stream is open.

// The performance driver.
EvisionStatus openPacketFilterStream(FilterSocket& socket, ControlChannel& control,
                                     const EvisionStreamHandler& handler);

// The older driver. It requests resends itself, in the name of the control socket.
EvisionStatus openFilterStream(FilterSocket& socket, ControlChannel& control,
                               const EvisionStreamHandler& handler, std::uint32_t channel,
                               const ResendTuning& tuning);

} // namespace kelcam2
