// Sending many stream packets with one system call.
#pragma once

#include "support/camera/lab/block.h"
#include "support/camera/lab/socket.h"

namespace kelcam2::test::cam {

// The receiver sees every packet as a datagram of its own, in this order.
void sendBurst(const Socket& socket, Peer to, std::span<const Packet> packets);

} // namespace kelcam2::test::cam
