/*
 * Sends and receives UDP datagrams through Winsock, one per call. State ties the start and
 * clean-up of Winsock to the life of the socket and owns the memory that receive fills. What
 * receive and receiveBatch return points into State, so it holds only until the next receive.
 */
#include "bench/support/bare_socket.h"

#include <winsock2.h>

#include <stdexcept>

#include "bench/support/load.h"

namespace kelcam2::bench {
namespace {

sockaddr_in toAddress(Endpoint endpoint) {
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(endpoint.port)};
    // The address is a union in Winsock, so it is set through its 32-bit member after the
    // initializer.
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

// Winsock takes the receive time-out as a DWORD in milliseconds, not as a timeval, so one helper
// serves both options.
bool setOption(SOCKET socket, int name, DWORD value) {
    return setsockopt(socket, SOL_SOCKET, name, reinterpret_cast<const char*>(&value), sizeof value) == 0;
}

} // namespace

struct BareSocket::State {
    SOCKET socket = INVALID_SOCKET;
    std::vector<std::uint8_t> memory;
    Bytes received;

    State() {
        // Winsock must be started before the first socket call, so the socket is opened here and
        // not in its initializer. The destructor goes the opposite way.
        WSADATA data{};
        WSAStartup(MAKEWORD(2, 2), &data);
        socket = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    }
    ~State() {
        closesocket(socket);
        WSACleanup();
    }
};

BareSocket::BareSocket(std::size_t longestDatagram) : state_(std::make_unique<State>()) {
    state_->memory.resize(longestDatagram);
    const sockaddr_in local = toAddress({test::cam::kHost});
    if (!setOption(state_->socket, SO_RCVBUF, kSocketSize) ||
        !setOption(state_->socket, SO_RCVTIMEO, std::chrono::milliseconds(kTimeout).count()) ||
        bind(state_->socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        throw std::runtime_error("cannot open a bare socket");
    }
}

BareSocket::~BareSocket() = default;

std::uint16_t BareSocket::port() const {
    sockaddr_in local{};
    int size = sizeof local;
    getsockname(state_->socket, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

void BareSocket::sendTo(Endpoint destination, Bytes datagram) {
    const sockaddr_in address = toAddress(destination);
    sendto(state_->socket, reinterpret_cast<const char*>(datagram.data()), static_cast<int>(datagram.size()),
           0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

Bytes BareSocket::receive() {
    auto& memory = state_->memory;
    const int size =
        recv(state_->socket, reinterpret_cast<char*>(memory.data()), static_cast<int>(memory.size()), 0);
    // A failed recv returns -1 and becomes an empty span. That covers a time-out, and also a
    // datagram longer than the memory, which Winsock reports as an error.
    return Bytes(memory).first(std::max(size, 0));
}

// Windows has no call that receives several datagrams.
std::span<const Bytes> BareSocket::receiveBatch() {
    // The returned span refers to this member, which therefore has to outlive the call. An empty
    // datagram counts as none.
    state_->received = receive();
    return {&state_->received, state_->received.empty() ? 0U : 1U};
}

} // namespace kelcam2::bench
