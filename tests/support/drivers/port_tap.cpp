#include "support/drivers/port_tap.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <thread>

namespace kelcam2::test {
namespace {

#ifdef _WIN32
constexpr int kHandleStep = 4;
const auto pollSockets = WSAPoll;
const auto closeSocket = closesocket;
#else
constexpr int kHandleStep = 1;
const auto pollSockets = poll;
const auto closeSocket = close;
#endif

constexpr int kHandlesSearched = 1024;

template <class Socket>
sockaddr_in localAddress(Socket handle) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size);
    return address;
}

bool isUdp(int handle) {
    int type = 0;
    socklen_t size = sizeof type;
    return getsockopt(handle, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0 &&
           type == SOCK_DGRAM;
}

std::uint32_t hostAddressTowards(std::uint32_t camera) {
    sockaddr_in remote{.sin_family = AF_INET, .sin_port = htons(1)};
    remote.sin_addr.s_addr = camera;
    const auto probe = socket(AF_INET, SOCK_DGRAM, 0);
    const bool routed = connect(probe, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0;
    const std::uint32_t host = routed ? localAddress(probe).sin_addr.s_addr : 0;
    closeSocket(probe);
    return host;
}

// Sockets on several addresses can have the port. The one on the address that reaches the camera wins.
std::optional<int> findSocket(std::uint32_t camera, std::uint16_t port) {
    const std::uint32_t host = hostAddressTowards(camera);
    std::optional<int> found;
    for (int handle = kHandleStep; handle < kHandlesSearched * kHandleStep; handle += kHandleStep) {
        const sockaddr_in local = localAddress(handle);
        if (local.sin_family == AF_INET && local.sin_port == port && isUdp(handle)) {
            found = handle;
            if (local.sin_addr.s_addr == host) {
                break;
            }
        }
    }
    return found;
}

} // namespace

PortTap::PortTap(std::uint32_t camera, std::uint16_t port)
    : camera_(camera), socket_(findSocket(camera, port)) {
    // In place of a driver's own packet memory.
    const int bufferSize = 8 << 20;
    if (socket_) {
        setsockopt(*socket_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bufferSize),
                   sizeof bufferSize);
    }
}

std::optional<std::span<std::uint8_t>> PortTap::receive(std::uint32_t timeoutMs) {
    if (!socket_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return std::nullopt;
    }
    pollfd watched{.fd = static_cast<decltype(pollfd::fd)>(*socket_), .events = POLLIN};
    while (pollSockets(&watched, 1, static_cast<int>(timeoutMs)) > 0) {
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        const auto size = recvfrom(*socket_, reinterpret_cast<char*>(memory_.data()), sizeof memory_, 0,
                                   reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (size <= 0) {
            break;
        }
        if (sender.sin_addr.s_addr == camera_) {
            return std::span(memory_).first(size);
        }
    }
    return std::nullopt;
}

} // namespace kelcam2::test
