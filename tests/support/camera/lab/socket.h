// A camera's UDP socket. Like a camera, it does not care whether what it sends arrives.
#pragma once

#include <netinet/in.h>

#include <optional>

#include "support/camera/lab/system.h"
#include "support/camera/wire.h"

namespace kelcam2::test::cam {

inline constexpr std::uint32_t kIpAndUdpHeaderSize = 28;

sockaddr_in socketAddress(Peer peer);

struct Arrival {
    Peer sender;
    Buffer bytes;
};

class Socket {
public:
    // Port 0 is any free one.
    Socket(Link link, Peer local);

    int number() const { return descriptor_.number(); }
    Peer local() const { return local_; }

    void send(Peer to, View bytes) const;
    // Does not wait.
    std::optional<Arrival> receive() const;

private:
    Descriptor descriptor_;
    Peer local_;
};

// Sends from any address and port, also from one that a socket is bound to.
void sendStray(const StrayDatagram& datagram);

} // namespace kelcam2::test::cam
