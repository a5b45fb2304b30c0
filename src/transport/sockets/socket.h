// The UDP socket through which every datagram of the transport goes, and the factory for its kinds.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/clock.h"
#include "platform/endpoint.h"
#include "transport/bytes.h"
#include "transport/status.h"

namespace kelcam2 {

namespace platform {
class UdpSocket;
}

// Where cameras listen for commands.
inline constexpr std::uint16_t kGvcpPort = 3956;

enum class SocketType : std::uint32_t { Plain = 0, Filter = 1, Test = 4 };

// From 224.0.0.1 to 239.255.255.255.
constexpr bool isMulticastGroup(Ipv4 address) {
    return address > 0xE0000000 && address < 0xF0000000;
}

// send(), setRemotePort(), getLocalPort() of a bound socket and interrupt() may be called from any
// thread at any time. Everything else is for one thread at a time.
//
// A receive answers EV_OK, EV_ERR_TIMEOUT, or EV_ERR_SOCKET when it fails or is interrupted.
class CommonSocketInterface {
public:
    virtual ~CommonSocketInterface() = default;

    // Port 0 takes the first free one from 50000 to 59999. A bound socket moves to the new port; after a
    // failure it is as it was.
    virtual EvisionStatus bind(std::uint16_t port, Ipv4 localAddress) = 0;

    // Binds, and joins the group on the adapter that has the host address. The port is shared with other
    // listeners; when it is 0 or cannot be had, the first free one from 60001 to 63999 is taken.
    virtual EvisionStatus joinMulticast(std::uint16_t port, Ipv4 group, Ipv4 hostAddress) = 0;

    // A socket without a port is first bound on all addresses; 0 when that fails.
    virtual std::uint16_t getLocalPort() = 0;

    virtual void setRemotePort(std::uint16_t port) = 0;

    // To the remote end; EV_ERR_NOT_CONNECTED when that has no address.
    virtual EvisionStatus send(Bytes bytes) = 0;

    // To the remote port at the destination, which may also be a single host. From then on the socket
    // also receives the answers that are broadcast on its adapter.
    virtual EvisionStatus sendBroadcast(Ipv4 destination, Bytes bytes) = 0;

    // Receives the next datagram from the sender (kAnyAddress: from anyone) into the buffer; a longer one
    // is cut. Those of others are dropped and do not lengthen the wait. A datagram that is already waiting
    // is returned even after the deadline, so a caller that drops it and asks again checks the deadline.
    virtual EvisionStatus recvFrom(MutableBytes buffer, const platform::Deadline& deadline, Ipv4 sender,
                                   Datagram& datagram) = 0;

    // Drops the datagrams that are waiting. It ends however fast new ones arrive.
    virtual void drain() = 0;

    // The next datagram of an image stream, from any sender. Its bytes are valid until the next call.
    // The socket reads ahead, so do not mix this with recvFrom().
    virtual EvisionStatus recv(std::chrono::milliseconds timeout, Datagram& datagram) = 0;

    // Ends a receive that is waiting on the network, and every later one, until the next bind.
    virtual void interrupt() = 0;

    // The operating system's socket from which recvFrom() takes datagrams, or null for a socket that has
    // none. Valid until the next bind or joinMulticast().
    virtual platform::UdpSocket* systemSocket() = 0;
};

// The remote end is the camera; its address is kAnyAddress for a socket that only broadcasts. Null when
// the status is not EV_OK. SocketType::Filter makes a FilterSocket, and needs an installed driver.
std::unique_ptr<CommonSocketInterface> createSocket(SocketType type, Endpoint remote,
                                                    std::int32_t receiveBufferSize, EvisionStatus& status);

// For a thread that receives from several sockets: waits until one of them has a datagram for recvFrom(),
// at most until the deadline. False when none came in time. A socket without a system socket cannot be
// waited for, so with one among them the answer is true at once: look at every socket.
bool waitForDatagram(std::span<CommonSocketInterface* const> sockets, const platform::Deadline& deadline);

} // namespace kelcam2
