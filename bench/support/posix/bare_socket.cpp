/*
 * Sends and receives UDP datagrams straight through the system's calls, singly or in batches.
 * State owns the socket and one block of memory, which the constructor divides into slots and ties
 * to the message headers once, so that receiveBatch has nothing to prepare. Both ways of receiving
 * write from the start of that block, so a returned span holds its data only until the next
 * receive of either kind.
 */
#include "bench/support/bare_socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

#include "bench/support/load.h"

namespace kelcam2::bench {
namespace {

constexpr std::size_t kBatchSize = 32;

sockaddr_in toAddress(Endpoint endpoint) {
    return {.sin_family = AF_INET, .sin_port = htons(endpoint.port), .sin_addr = {htonl(endpoint.address)}};
}

} // namespace

struct BareSocket::State {
    int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    std::vector<std::uint8_t> memory;
    std::array<iovec, kBatchSize> slots{};
    std::array<mmsghdr, kBatchSize> headers{};
    std::array<Bytes, kBatchSize> batch{};

    ~State() { close(socket); }
};

BareSocket::BareSocket(std::size_t longestDatagram) : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.memory.resize(kBatchSize * longestDatagram);
    for (std::size_t i = 0; i < kBatchSize; ++i) {
        // Slot i starts at i * longestDatagram. The slots and headers keep pointers into State, so
        // the memory must not be resized after this loop.
        state.slots[i] = {&state.memory[i * longestDatagram], longestDatagram};
        state.headers[i].msg_hdr = {.msg_iov = &state.slots[i], .msg_iovlen = 1};
    }
    const timeval timeout{.tv_sec = kTimeout.count()};
    const sockaddr_in local = toAddress({test::cam::kHost});
    if (setsockopt(state.socket, SOL_SOCKET, SO_RCVBUF, &kSocketSize, sizeof kSocketSize) != 0 ||
        setsockopt(state.socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
        bind(state.socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        throw std::runtime_error("cannot open a bare socket");
    }
}

BareSocket::~BareSocket() = default;

// Asks the system for the port that bind gave the socket, and turns it into host byte order.
std::uint16_t BareSocket::port() const {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    getsockname(state_->socket, reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

void BareSocket::sendTo(Endpoint destination, Bytes datagram) {
    const sockaddr_in address = toAddress(destination);
    sendto(state_->socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&address),
           sizeof address);
}

Bytes BareSocket::receive() {
    const ssize_t size = recv(state_->socket, state_->memory.data(), state_->memory.size(), 0);
    // A time-out or error makes recv return -1, which becomes an empty span, the same as for an
    // empty datagram.
    return Bytes(state_->memory).first(std::max<ssize_t>(size, 0));
}

std::span<const Bytes> BareSocket::receiveBatch() {
    State& state = *state_;
    // MSG_WAITFORONE blocks for the first datagram only, then takes those already waiting, up to
    // 32 in all. A result of -1 skips the loop and gives an empty batch.
    const int count = recvmmsg(state.socket, state.headers.data(), kBatchSize, MSG_WAITFORONE, nullptr);
    for (int i = 0; i < count; ++i) {
        state.batch[i] = {static_cast<const std::uint8_t*>(state.slots[i].iov_base),
                          state.headers[i].msg_len};
    }
    return std::span(state.batch).first(std::max(count, 0));
}

} // namespace kelcam2::bench
