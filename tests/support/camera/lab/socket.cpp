#include "support/camera/lab/socket.h"

#include <netinet/ip.h>
#include <sys/socket.h>

#include <array>

namespace kelcam2::test::cam {
namespace {

Peer peerOf(const sockaddr_in& address) {
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

void sendOn(const Descriptor& socket, Peer to, View bytes) {
    const sockaddr_in address = socketAddress(to);
    sendto(socket.number(), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address),
           sizeof address);
}

} // namespace

sockaddr_in socketAddress(Peer peer) {
    return {.sin_family = AF_INET, .sin_port = htons(peer.port), .sin_addr = {htonl(peer.address)}};
}

Socket::Socket(Link link, Peer local) : descriptor_(openSocket(link, SOCK_DGRAM, 0)) {
    // All cameras listen at the broadcast addresses. With a free port, sharing would make two meet by chance.
    const int shared = local.port != 0 ? 1 : 0;
    setsockopt(number(), SOL_SOCKET, SO_REUSEADDR, &shared, sizeof shared);
    // Room for bursts of resend requests, and for the packets that wait while the host's MAC is looked up.
    const int room = 4 << 20;
    setsockopt(number(), SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    setsockopt(number(), SOL_SOCKET, SO_SNDBUF, &room, sizeof room);

    sockaddr_in address = socketAddress(local);
    socklen_t size = sizeof address;
    checked(bind(number(), reinterpret_cast<sockaddr*>(&address), size), "bind a camera's socket");
    getsockname(number(), reinterpret_cast<sockaddr*>(&address), &size);
    local_ = peerOf(address);
}

void Socket::send(Peer to, View bytes) const {
    sendOn(descriptor_, to, bytes);
}

std::optional<Arrival> Socket::receive() const {
    std::array<std::uint8_t, 2048> bytes;
    sockaddr_in sender{};
    socklen_t size = sizeof sender;
    const auto count = recvfrom(number(), bytes.data(), bytes.size(), MSG_DONTWAIT,
                                reinterpret_cast<sockaddr*>(&sender), &size);
    if (count < 0) {
        return {};
    }
    return Arrival{peerOf(sender), Buffer(bytes.begin(), bytes.begin() + count)};
}

void sendStray(const StrayDatagram& datagram) {
    // The kernel fills in the length and the checksum of the IP header; UDP does without a checksum.
    constexpr std::size_t kUdpHeaderSize = 8;
    Buffer packet(kIpAndUdpHeaderSize);
    packet[0] = 0x45; // version 4, five words
    packet[8] = IPDEFTTL;
    packet[9] = IPPROTO_UDP;
    put<std::uint32_t>(packet, 12, datagram.from.address);
    put<std::uint32_t>(packet, 16, datagram.to.address);
    put<std::uint16_t>(packet, 20, datagram.from.port);
    put<std::uint16_t>(packet, 22, datagram.to.port);
    put<std::uint16_t>(packet, 24, kUdpHeaderSize + datagram.bytes.size());
    append(packet, datagram.bytes);

    sendOn(openSocket(datagram.link, SOCK_RAW, IPPROTO_RAW), {datagram.to.address, 0}, packet);
}

} // namespace kelcam2::test::cam
