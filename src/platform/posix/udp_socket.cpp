// A receive waits inside the receive call itself, so that a datagram costs one system call whether it was
// already there or not. Only a socket with broadcast listeners has to poll.
#include "platform/udp_socket.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/clock.h"
#include "platform/posix/broadcast_listeners.h"
#include "platform/posix/socket_descriptor.h"

namespace kelcam2::platform {
namespace {

using std::chrono::milliseconds;

// The datagrams of a stream that one system call has read ahead.
class Batch {
public:
    Batch() {
        for (std::size_t i = 0; i < kSize; ++i) {
            slots_[i] = {memory_[i].data(), memory_[i].size()};
            headers_[i].msg_hdr = {.msg_name = &senders_[i],
                                   .msg_namelen = sizeof senders_[i],
                                   .msg_iov = &slots_[i],
                                   .msg_iovlen = 1};
        }
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    bool empty() const { return next_ == count_; }

    bool refill(int descriptor, int flags) {
        next_ = 0;
        count_ = std::max(recvmmsg(descriptor, headers_.data(), kSize, flags | MSG_WAITFORONE, nullptr), 0);
        return count_ > 0;
    }

    Datagram take() {
        const std::size_t i = next_++;
        return {{memory_[i].data(), headers_[i].msg_len}, toEndpoint(senders_[i])};
    }

private:
    static constexpr std::size_t kSize = 32;

    std::size_t next_ = 0;
    std::size_t count_ = 0;
    std::array<mmsghdr, kSize> headers_{};
    std::array<iovec, kSize> slots_{};
    std::array<sockaddr_in, kSize> senders_{};
    std::array<std::array<std::uint8_t, UdpSocket::kLongestStreamDatagram>, kSize> memory_{};
};

bool receiveOne(int descriptor, std::span<std::uint8_t> buffer, int flags, Datagram& datagram) {
    sockaddr_in sender{};
    socklen_t senderSize = sizeof sender;
    const ssize_t size = recvfrom(descriptor, buffer.data(), buffer.size(), flags,
                                  reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (size < 0) {
        return false;
    }
    datagram = {buffer.first(size), toEndpoint(sender)};
    return true;
}

int pollTimeout(milliseconds wait) {
    return static_cast<int>(std::clamp<long>(wait.count(), 0, INT_MAX));
}

Endpoint localEndpoint(const SocketDescriptor& socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &size);
    return toEndpoint(address);
}

} // namespace

struct UdpSocket::State {
    SocketDescriptor socket;
    std::vector<SocketDescriptor> broadcastListeners;
    std::optional<std::int32_t> receiveBufferSize; // as last asked for, for the listeners too
    std::unique_ptr<Batch> batch;
    milliseconds receiveTimeout{0}; // as last set on the socket
    std::atomic<bool> interrupted{false};

    // The flags with which the next receive call waits at most this long.
    int flagsForWait(milliseconds wait) {
        if (wait <= milliseconds::zero()) {
            return MSG_DONTWAIT;
        }
        if (wait != receiveTimeout) {
            const auto seconds = std::chrono::floor<std::chrono::seconds>(wait);
            const timeval time{seconds.count(), std::chrono::microseconds(wait - seconds).count()};
            if (!socket.setOption(SOL_SOCKET, SO_RCVTIMEO, time)) {
                return MSG_DONTWAIT;
            }
            receiveTimeout = wait;
        }
        return 0;
    }

    // Gives the broadcast listeners the size asked for the socket. False when one refuses it.
    bool sizeBroadcastListeners() const {
        return !receiveBufferSize ||
               std::ranges::all_of(broadcastListeners, [&](const SocketDescriptor& listener) {
                   return listener.setOption(SOL_SOCKET, SO_RCVBUF, *receiveBufferSize);
               });
    }

    // Those from which receive() takes datagrams.
    template <class Visit>
    void forEachDescriptor(Visit visit) const {
        visit(socket.get());
        for (const SocketDescriptor& listener : broadcastListeners) {
            visit(listener.get());
        }
    }

    bool receiveWithBroadcasts(std::span<std::uint8_t> buffer, milliseconds wait, Datagram& datagram) const {
        std::array<pollfd, 1 + kMostBroadcastListeners> watched{};
        nfds_t count = 0;
        forEachDescriptor([&](int descriptor) { watched[count++] = {descriptor, POLLIN}; });
        if (poll(watched.data(), count, pollTimeout(wait)) < 0) {
            return false;
        }
        errno = EAGAIN;
        return std::ranges::any_of(watched, [&](const pollfd& entry) {
            return entry.revents != 0 && receiveOne(entry.fd, buffer, MSG_DONTWAIT, datagram);
        });
    }

    // Repeats an attempt that a signal cut short. It gets the time that is left, and fails with errno set.
    template <class Attempt>
    ReceiveResult receiveWithin(milliseconds timeout, Attempt attempt) {
        const Deadline deadline(timeout);
        for (milliseconds wait = timeout; !interrupted; wait = deadline.remaining()) {
            const bool received = attempt(wait);
            if (interrupted) {
                break;
            }
            if (received) {
                return ReceiveResult::Received;
            }
            if (errno != EAGAIN && errno != EINTR) {
                return ReceiveResult::Failed;
            }
            if (deadline.passed()) {
                return ReceiveResult::TimedOut;
            }
        }
        return ReceiveResult::Interrupted;
    }
};

bool startSocketLibrary() {
    return true;
}

void stopSocketLibrary() {}

int lastSocketError() {
    return errno;
}

std::unique_ptr<UdpSocket> UdpSocket::open() {
    auto state = std::make_unique<State>();
    if (!state->socket.valid()) {
        return nullptr;
    }
    // Otherwise it would receive, on its port, every group that any socket of the host has joined.
    state->socket.setOption(IPPROTO_IP, IP_MULTICAST_ALL, 0);
    return std::unique_ptr<UdpSocket>(new UdpSocket(std::move(state)));
}

UdpSocket::UdpSocket(std::unique_ptr<State> state) : state_(std::move(state)) {}

UdpSocket::~UdpSocket() = default;

BindResult UdpSocket::bind(Endpoint local) {
    if (state_->socket.bind(local)) {
        return {BindOutcome::Bound};
    }
    // EACCES: a port below those that this user may take.
    return {errno == EADDRINUSE || errno == EACCES ? BindOutcome::PortTaken : BindOutcome::Failed};
}

std::optional<std::uint16_t> UdpSocket::localPort() const {
    const std::uint16_t port = localEndpoint(state_->socket).port;
    return port != 0 ? std::optional(port) : std::nullopt;
}

bool UdpSocket::setReceiveBufferSize(std::int32_t bytes) {
    state_->receiveBufferSize = bytes;
    return state_->socket.setOption(SOL_SOCKET, SO_RCVBUF, bytes) && state_->sizeBroadcastListeners();
}

std::optional<std::int32_t> UdpSocket::receiveBufferSize() const {
    std::int32_t bytes = 0;
    socklen_t size = sizeof bytes;
    if (getsockopt(state_->socket.get(), SOL_SOCKET, SO_RCVBUF, &bytes, &size) != 0) {
        return std::nullopt;
    }
    return bytes;
}

bool UdpSocket::setExclusiveAddressUse() {
    // Nobody can share a port unless its first user agrees.
    return state_->socket.setOption(SOL_SOCKET, SO_REUSEADDR, 0);
}

bool UdpSocket::setAddressReuse() {
    return state_->socket.setOption(SOL_SOCKET, SO_REUSEADDR, 1);
}

bool UdpSocket::joinMulticast(Ipv4 group, Ipv4 localAddress) {
    const ip_mreq membership{.imr_multiaddr = {htonl(group)}, .imr_interface = {htonl(localAddress)}};
    return state_->socket.setOption(IPPROTO_IP, IP_ADD_MEMBERSHIP, membership);
}

bool UdpSocket::setBroadcast(bool on) {
    if (on && state_->broadcastListeners.empty()) {
        state_->broadcastListeners = openBroadcastListeners(localEndpoint(state_->socket));
        // A listener that keeps the system's size still hears.
        (void)state_->sizeBroadcastListeners();
    }
    return state_->socket.setOption(SOL_SOCKET, SO_BROADCAST, on ? 1 : 0);
}

SendResult UdpSocket::sendTo(Endpoint destination, std::span<const std::uint8_t> bytes) {
    const sockaddr_in address = toSocketAddress(destination);
    while (sendto(state_->socket.get(), bytes.data(), bytes.size(), 0,
                  reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        if (errno != EINTR) {
            return errno == EMSGSIZE ? SendResult::TooLong : SendResult::Failed;
        }
    }
    return SendResult::Sent;
}

ReceiveResult UdpSocket::receive(std::span<std::uint8_t> buffer, milliseconds timeout, Datagram& datagram) {
    State& state = *state_;
    return state.receiveWithin(timeout, [&](milliseconds wait) {
        return state.broadcastListeners.empty()
                   ? receiveOne(state.socket.get(), buffer, state.flagsForWait(wait), datagram)
                   : state.receiveWithBroadcasts(buffer, wait, datagram);
    });
}

ReceiveResult UdpSocket::receiveStreamed(milliseconds timeout, Datagram& datagram) {
    State& state = *state_;
    if (!state.batch) {
        state.batch = std::make_unique<Batch>();
    }
    if (state.batch->empty() || state.interrupted) {
        const ReceiveResult result = state.receiveWithin(timeout, [&](milliseconds wait) {
            return state.batch->refill(state.socket.get(), state.flagsForWait(wait));
        });
        if (result != ReceiveResult::Received) {
            return result;
        }
    }
    datagram = state.batch->take();
    return ReceiveResult::Received;
}

void UdpSocket::interrupt() {
    state_->interrupted = true;
    // Linux answers ENOTCONN for a socket without a peer, but wakes the receiver and lets none wait again.
    shutdown(state_->socket.get(), SHUT_RD);
}

bool UdpSocket::waitForAny(std::span<UdpSocket* const> sockets, milliseconds timeout) {
    // An interrupted socket reads as ready for good, yet has nothing for receive(). With no descriptor
    // left, poll() still lasts its time.
    std::vector<pollfd> watched;
    for (const UdpSocket* socket : sockets) {
        if (!socket->state_->interrupted) {
            socket->state_->forEachDescriptor([&](int descriptor) {
                watched.push_back({descriptor, POLLIN});
            });
        }
    }
    const Deadline deadline(timeout);
    for (;;) {
        const int ready = poll(watched.data(), watched.size(), pollTimeout(deadline.remaining()));
        if (ready >= 0 || errno != EINTR) {
            return ready > 0;
        }
    }
}

} // namespace kelcam2::platform
