// The small datagrams that keep a firewall open for what the camera sends to a socket.
#pragma once

#include <chrono>
#include <cstdint>

#include "transport/sockets/socket.h"

namespace kelcam2 {

class KeepAlive {
public:
    // Aims the socket at the port from which the camera sends, and sends that register's value there.
    void start(CommonSocketInterface& socket, std::uint32_t sourcePortRegister);

    // An interval of 0 sends nothing.
    void sendIfDue(CommonSocketInterface& socket, std::chrono::seconds interval);

private:
    std::chrono::seconds lastSent_{0}; // of the monotonic clock
};

} // namespace kelcam2
