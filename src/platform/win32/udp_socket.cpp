// Receives are overlapped. A datagram that is already there costs one call, a wait can be interrupted, and
// a datagram that arrives just as the time runs out is not lost, as it can be with SO_RCVTIMEO.
#include "platform/udp_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// After the two above.
#include <mswsock.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <vector>

#include "platform/clock.h"
#include "platform/win32/receive_cancel.h"

namespace kelcam2::platform {
namespace {

using std::chrono::milliseconds;

sockaddr_in toSocketAddress(Endpoint endpoint) {
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(endpoint.port)};
    address.sin_addr.s_addr = htonl(endpoint.address);
    return address;
}

Endpoint toEndpoint(const sockaddr_in& address) {
    return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

// How long a receive that the system no longer finds to cancel may take to signal its end. Generous: taking
// one that has ended for one that goes on costs the socket, the other mistake costs this wait once.
constexpr DWORD kLateEndMs = 1000;

// A receive that was cancelled, or that reported an ICMP message about an earlier send.
bool isEmptyHanded(int error) {
    return error == WSA_OPERATION_ABORTED || error == WSAECONNRESET || error == WSAENETRESET;
}

} // namespace

struct UdpSocket::State {
    // Guards socket against being closed by the receiving thread under the calls of the others. The
    // runtime's shared mutex would hold system handles of its own.
    SRWLOCK closing = SRWLOCK_INIT;
    SOCKET socket = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                               WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    HANDLE receiveEnded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE interruption = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> interrupted{false};
    std::vector<std::uint8_t> streamMemory;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (socket != INVALID_SOCKET) {
            closesocket(socket);
        }
        for (HANDLE event : {receiveEnded, interruption}) {
            if (event != nullptr) {
                CloseHandle(event);
            }
        }
    }

    template <class Value>
    bool setOption(int level, int name, const Value& value) const {
        return setsockopt(socket, level, name, reinterpret_cast<const char*>(&value), sizeof value) == 0;
    }

    // Ends a receive that is under way. False when only closing the socket could: some layered service
    // providers cannot cancel. The socket then fails every later call.
    bool cancel(WSAOVERLAPPED& operation) {
        // Not found: it has just ended by itself, or a provider holds it on a handle of its own and it goes
        // on. Only its end tells the two apart.
        if (cancelReceive(socket, operation) ||
            (GetLastError() == ERROR_NOT_FOUND &&
             WaitForSingleObject(receiveEnded, kLateEndMs) == WAIT_OBJECT_0)) {
            return true;
        }
        AcquireSRWLockExclusive(&closing);
        closesocket(socket);
        socket = INVALID_SOCKET;
        ReleaseSRWLockExclusive(&closing);
        // The buffers are the system's until it signals the end.
        WaitForSingleObject(receiveEnded, INFINITE);
        return false;
    }

    // For the calls that other threads make.
    template <class Call>
    auto whileOpen(Call call) {
        AcquireSRWLockShared(&closing);
        const auto result = call();
        ReleaseSRWLockShared(&closing);
        return result;
    }

    // Answers 0 or the socket error. No receive is left pending.
    int receiveOnce(std::span<std::uint8_t> buffer, milliseconds wait, Datagram& datagram) {
        WSABUF memory{static_cast<ULONG>(buffer.size()), reinterpret_cast<char*>(buffer.data())};
        sockaddr_in sender{};
        int senderSize = sizeof sender;
        DWORD size = 0;
        DWORD flags = 0;
        WSAOVERLAPPED operation{.hEvent = receiveEnded};
        int error = 0;
        if (WSARecvFrom(socket, &memory, 1, &size, &flags, reinterpret_cast<sockaddr*>(&sender), &senderSize,
                        &operation, nullptr) != 0) {
            error = WSAGetLastError();
        }
        if (error == WSA_IO_PENDING) {
            const HANDLE ends[] = {receiveEnded, interruption};
            const auto waitMs =
                static_cast<DWORD>(std::clamp<milliseconds::rep>(wait.count(), 0, INFINITE - 1));
            if (WaitForMultipleObjects(2, ends, FALSE, waitMs) != WAIT_OBJECT_0 && !cancel(operation)) {
                return WSAENOTSOCK;
            }
            error =
                WSAGetOverlappedResult(socket, &operation, &size, TRUE, &flags) != 0 ? 0 : WSAGetLastError();
        }
        if (error != 0 && error != WSAEMSGSIZE) {
            return error;
        }
        datagram = {error == WSAEMSGSIZE ? buffer : buffer.first(size), toEndpoint(sender)};
        return 0;
    }
};

bool startSocketLibrary() {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

void stopSocketLibrary() {
    WSACleanup();
}

int lastSocketError() {
    return WSAGetLastError();
}

std::unique_ptr<UdpSocket> UdpSocket::open() {
    auto state = std::make_unique<State>();
    if (state->socket == INVALID_SOCKET || state->receiveEnded == nullptr || state->interruption == nullptr) {
        return nullptr;
    }
    BOOL reportUnreachablePorts = FALSE;
    DWORD unused = 0;
    WSAIoctl(state->socket, SIO_UDP_CONNRESET, &reportUnreachablePorts, sizeof reportUnreachablePorts,
             nullptr, 0, &unused, nullptr, nullptr);
    return std::unique_ptr<UdpSocket>(new UdpSocket(std::move(state)));
}

UdpSocket::UdpSocket(std::unique_ptr<State> state) : state_(std::move(state)) {}

UdpSocket::~UdpSocket() = default;

BindResult UdpSocket::bind(Endpoint local) {
    const sockaddr_in address = toSocketAddress(local);
    if (::bind(state_->socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return {BindOutcome::Bound};
    }
    // WSAEACCES: another socket holds the port for its exclusive use.
    const int error = WSAGetLastError();
    return {error == WSAEADDRINUSE || error == WSAEACCES ? BindOutcome::PortTaken : BindOutcome::Failed};
}

std::optional<std::uint16_t> UdpSocket::localPort() const {
    sockaddr_in address{};
    int size = sizeof address;
    const int result = state_->whileOpen(
        [&] { return getsockname(state_->socket, reinterpret_cast<sockaddr*>(&address), &size); });
    if (result != 0 || address.sin_port == 0) {
        return std::nullopt;
    }
    return toEndpoint(address).port;
}

bool UdpSocket::setReceiveBufferSize(std::int32_t bytes) {
    return state_->setOption(SOL_SOCKET, SO_RCVBUF, bytes);
}

std::optional<std::int32_t> UdpSocket::receiveBufferSize() const {
    std::int32_t bytes = 0;
    int size = sizeof bytes;
    if (getsockopt(state_->socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&bytes), &size) != 0) {
        return std::nullopt;
    }
    return bytes;
}

bool UdpSocket::setExclusiveAddressUse() {
    return state_->setOption(SOL_SOCKET, SO_EXCLUSIVEADDRUSE, TRUE);
}

bool UdpSocket::setAddressReuse() {
    return state_->setOption(SOL_SOCKET, SO_REUSEADDR, TRUE);
}

bool UdpSocket::joinMulticast(Ipv4 group, Ipv4 localAddress) {
    const ip_mreq membership{.imr_multiaddr = toSocketAddress({group}).sin_addr,
                             .imr_interface = toSocketAddress({localAddress}).sin_addr};
    return state_->setOption(IPPROTO_IP, IP_ADD_MEMBERSHIP, membership);
}

bool UdpSocket::setBroadcast(bool on) {
    return state_->setOption(SOL_SOCKET, SO_BROADCAST, on ? TRUE : FALSE);
}

SendResult UdpSocket::sendTo(Endpoint destination, std::span<const std::uint8_t> bytes) {
    const sockaddr_in address = toSocketAddress(destination);
    return state_->whileOpen([&] {
        if (sendto(state_->socket, reinterpret_cast<const char*>(bytes.data()),
                   static_cast<int>(bytes.size()), 0, reinterpret_cast<const sockaddr*>(&address),
                   sizeof address) == SOCKET_ERROR) {
            return WSAGetLastError() == WSAEMSGSIZE ? SendResult::TooLong : SendResult::Failed;
        }
        return SendResult::Sent;
    });
}

ReceiveResult UdpSocket::receive(std::span<std::uint8_t> buffer, milliseconds timeout, Datagram& datagram) {
    const Deadline deadline(timeout);
    for (milliseconds wait = timeout; !state_->interrupted; wait = deadline.remaining()) {
        const int error = state_->receiveOnce(buffer, wait, datagram);
        if (error == 0) {
            return ReceiveResult::Received;
        }
        if (!isEmptyHanded(error)) {
            return ReceiveResult::Failed;
        }
        if (deadline.passed()) {
            return ReceiveResult::TimedOut;
        }
    }
    return ReceiveResult::Interrupted;
}

ReceiveResult UdpSocket::receiveStreamed(milliseconds timeout, Datagram& datagram) {
    state_->streamMemory.resize(kLongestStreamDatagram);
    // A datagram that comes in time costs no clock read. Otherwise a poll tells what is the matter.
    if (!state_->interrupted && state_->receiveOnce(state_->streamMemory, timeout, datagram) == 0) {
        return ReceiveResult::Received;
    }
    return receive(state_->streamMemory, milliseconds::zero(), datagram);
}

void UdpSocket::interrupt() {
    state_->interrupted = true;
    SetEvent(state_->interruption);
}

bool UdpSocket::waitForAny(std::span<UdpSocket* const> sockets, milliseconds timeout) {
    const Deadline deadline(timeout);
    // A closed or interrupted socket has nothing for receive(), yet could end every wait at once.
    std::vector<WSAPOLLFD> watched;
    for (const UdpSocket* socket : sockets) {
        if (socket->state_->socket != INVALID_SOCKET && !socket->state_->interrupted) {
            watched.push_back({.fd = socket->state_->socket, .events = POLLRDNORM});
        }
    }
    const auto waitMs = static_cast<int>(std::clamp<milliseconds::rep>(timeout.count(), 0, INT_MAX));
    const int ready = WSAPoll(watched.data(), static_cast<ULONG>(watched.size()), waitMs);
    // It fails at once with no socket to wait on. The wait lasts its time all the same, so that the caller
    // does not spin.
    while (ready == SOCKET_ERROR && !deadline.passed()) {
        Sleep(static_cast<DWORD>(std::min<milliseconds::rep>(deadline.remaining().count(), INFINITE - 1)));
    }
    return ready > 0;
}

} // namespace kelcam2::platform
