#include "transport/sockets/berkeley_socket.h"

#include <array>

#include "platform/text.h"
#include "transport/sockets/port_search.h"

namespace kelcam2 {
namespace {

using platform::BindOutcome;
using platform::BindResult;
using platform::ReceiveResult;
using platform::SendResult;
using platform::UdpSocket;

// More than honest peers leave behind between two requests.
constexpr int kMostDrained = 4096;

// A socket that shares its port can be bound to that of another multicast stream, and would get its
// packets. One that does not share finds out.
BindResult bindUnshared(std::uint16_t port) {
    const auto probe = UdpSocket::open();
    return probe ? probe->bind({kAnyAddress, port}) : BindResult{BindOutcome::Failed};
}

EvisionStatus toStatus(ReceiveResult result) {
    if (result == ReceiveResult::Received) {
        return EV_OK;
    }
    return result == ReceiveResult::TimedOut ? EV_ERR_TIMEOUT : EV_ERR_SOCKET;
}

} // namespace

BerkeleySocket::BerkeleySocket(Endpoint remote, std::optional<std::int32_t> receiveBufferSize)
    : remoteAddress_(remote.address), remotePort_(remote.port), receiveBufferSize_(receiveBufferSize) {}

template <class Prepare>
EvisionStatus BerkeleySocket::replaceSocket(Prepare prepare) {
    auto fresh = UdpSocket::open();
    if (!fresh) {
        return EV_ERR_SOCKET;
    }
    if (receiveBufferSize_ && !fresh->setReceiveBufferSize(*receiveBufferSize_)) {
        return EV_ERR_INVALID_ARGUMENT;
    }
    const EvisionStatus status = prepare(*fresh);
    if (status == EV_OK) {
        const std::lock_guard lock(socketMutex_);
        socket_.swap(fresh);
    }
    return status;
}

EvisionStatus BerkeleySocket::open() {
    return replaceSocket([](UdpSocket&) { return EV_OK; });
}

EvisionStatus BerkeleySocket::bind(std::uint16_t port, Ipv4 localAddress) {
    return replaceSocket([&](UdpSocket& socket) {
        const auto take = [&](std::uint16_t candidate) { return socket.bind({localAddress, candidate}); };
        if (port != 0) {
            return take(port) ? EV_OK : EV_ERR_SOCKET;
        }
        socket.setExclusiveAddressUse();
        return takeFirstFree(kUnicastPorts, take) ? EV_OK : EV_ERR_SOCKET;
    });
}

EvisionStatus BerkeleySocket::joinMulticast(std::uint16_t port, Ipv4 group, Ipv4 hostAddress) {
    if (!isMulticastGroup(group)) {
        return EV_ERR_OUT_OF_RANGE;
    }
    const EvisionStatus status = replaceSocket([&](UdpSocket& socket) {
        if (!socket.setAddressReuse()) {
            consolePrintf("Error: %d!\n", platform::lastSocketError());
            return EV_ERR_SOCKET_OPTION;
        }
        const auto take = [&](std::uint16_t candidate) { return socket.bind({kAnyAddress, candidate}); };
        const auto takeUnused = [&](std::uint16_t candidate) {
            const BindResult probe = bindUnshared(candidate);
            return probe ? take(candidate) : probe;
        };
        return (port != 0 && take(port)) || takeFirstFree(kMulticastPorts, takeUnused) ? EV_OK
                                                                                       : EV_ERR_SOCKET;
    });
    if (status != EV_OK) {
        return status;
    }
    return socket_->joinMulticast(group, hostAddress) ? EV_OK : EV_ERR_SOCKET_OPTION;
}

std::uint16_t BerkeleySocket::getLocalPort() {
    const auto boundPort = [this] {
        const std::lock_guard lock(socketMutex_);
        return socket_->localPort();
    };
    if (const auto port = boundPort()) {
        return *port;
    }
    // One that cannot bind has no port, and answers 0.
    (void)bind(0, kAnyAddress);
    return boundPort().value_or(0);
}

SendResult BerkeleySocket::sendTo(Endpoint destination, Bytes bytes) {
    const std::lock_guard lock(socketMutex_);
    return socket_->sendTo(destination, bytes);
}

EvisionStatus BerkeleySocket::send(Bytes bytes) {
    if (remoteAddress_ == kAnyAddress) {
        return EV_ERR_NOT_CONNECTED;
    }
    return sendTo(remote(), bytes) == SendResult::Sent ? EV_OK : EV_ERR_SEND;
}

// Under the lock throughout, so that another thread's broadcast cannot switch it off in between.
EvisionStatus BerkeleySocket::sendBroadcast(Ipv4 destination, Bytes bytes) {
    const std::lock_guard lock(socketMutex_);
    if (!socket_->setBroadcast(true)) {
        return EV_ERR_SOCKET_OPTION;
    }
    const SendResult result = socket_->sendTo({destination, remotePort_}, bytes);
    const bool switchedOff = socket_->setBroadcast(false);
    if (result != SendResult::Sent) {
        return result == SendResult::TooLong ? EV_ERR_MESSAGE_TOO_LONG : EV_ERR_SEND;
    }
    return switchedOff ? EV_OK : EV_ERR_SOCKET_OPTION;
}

EvisionStatus BerkeleySocket::recvFrom(MutableBytes buffer, const platform::Deadline& deadline, Ipv4 sender,
                                       Datagram& datagram) {
    do {
        const ReceiveResult result = socket_->receive(buffer, deadline.remaining(), datagram);
        if (result != ReceiveResult::Received || sender == kAnyAddress || datagram.sender.address == sender) {
            return toStatus(result);
        }
    } while (!deadline.passed());
    return EV_ERR_TIMEOUT;
}

void BerkeleySocket::drain() {
    std::array<std::uint8_t, 1> scrap{};
    Datagram dropped;
    for (int count = 0; count < kMostDrained; ++count) {
        if (socket_->receive(scrap, std::chrono::milliseconds::zero(), dropped) != ReceiveResult::Received) {
            return;
        }
    }
}

EvisionStatus BerkeleySocket::recv(std::chrono::milliseconds timeout, Datagram& datagram) {
    return toStatus(socket_->receiveStreamed(timeout, datagram));
}

void BerkeleySocket::interrupt() {
    const std::lock_guard lock(socketMutex_);
    socket_->interrupt();
}

} // namespace kelcam2
