// One IPv4 address of a host adapter, with the three sockets from which requests are broadcast. Each
// kind of request has a socket of its own, so that a long wait for one does not hold up the others.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "transport/gvcp/packet.h"
#include "transport/sockets/socket.h"

namespace kelcam2 {

class RequestSocket {
public:
    RequestSocket(SocketType type, Ipv4 hostAddress);

    // With the mutex held. A socket that is not bound to the host address, because that has failed so
    // far or because its last request could not be sent, is bound again first: unbound, its send would
    // bind it to any address, and the request would leave by whichever adapter the system prefers.
    // EV_ERR_SEND when it cannot be bound.
    EvisionStatus broadcast(Ipv4 destination, Bytes bytes);

    // Held from a request until its last answer, so that nobody takes another's answers. It guards the
    // use of the socket and bound_.
    std::mutex mutex;
    std::unique_ptr<CommonSocketInterface> socket; // null for good when the system had none to give
    RequestIdCounter requestIds;

private:
    bool bind();

    const Ipv4 hostAddress_;
    bool bound_ = false;
};

class NetworkAdapterIp {
public:
    NetworkAdapterIp(Ipv4 ip, Ipv4 mask, bool testInterface);

    // The operating system may list 0.0.0.0 for an adapter that has no address yet.
    Ipv4 getIp() const { return ip_; }
    Ipv4 getMask() const { return mask_; }

    // False while the adapter does not have this address. The entry and its sockets stay for its return.
    bool isHeld() const { return held_; }
    void setHeld(bool held) { held_ = held; }

    RequestSocket& discoverySocket() { return discoverySocket_; } // device lists and single cameras
    RequestSocket& actionSocket() { return actionSocket_; }
    RequestSocket& watchSocket() { return watchSocket_; } // the watchers and ForceIP's verification

private:
    const Ipv4 ip_;
    const Ipv4 mask_;
    std::atomic<bool> held_{true};
    RequestSocket discoverySocket_;
    RequestSocket actionSocket_;
    RequestSocket watchSocket_;
};

} // namespace kelcam2
