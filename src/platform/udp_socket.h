// An IPv4 UDP socket of the operating system that behaves alike on both platforms. It is never
// inherited by child processes, and an ICMP "port unreachable" never shows as a receive error.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/endpoint.h"

namespace kelcam2::platform {

// Windows Sockets 2.2; there is nothing to start elsewhere.
bool startSocketLibrary();
void stopSocketLibrary();

// The calling thread's last socket error, as the system numbers it.
int lastSocketError();

enum class SendResult { Sent, TooLong, Failed };
enum class ReceiveResult { Received, TimedOut, Interrupted, Failed };

// PortTaken: the port is in use, or refused to this process, so another port may do. No port cures the
// other failures, such as an address that the host does not have.
enum class BindOutcome { Bound, PortTaken, Failed };

struct BindResult {
    BindOutcome outcome;

    explicit operator bool() const { return outcome == BindOutcome::Bound; }
};

// One thread at a time receives. Any thread may send or interrupt meanwhile.
class UdpSocket {
public:
    // The longest datagram that receiveStreamed() hands out whole.
    static constexpr std::size_t kLongestStreamDatagram = 16384;

    // Null when the system has no socket to give.
    static std::unique_ptr<UdpSocket> open();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    BindResult bind(Endpoint local);
    // Nothing while the socket is not bound.
    std::optional<std::uint16_t> localPort() const;

    bool setReceiveBufferSize(std::int32_t bytes);
    // As the system reports it: Linux answers twice what it granted.
    std::optional<std::int32_t> receiveBufferSize() const;
    bool setExclusiveAddressUse();
    bool setAddressReuse();
    bool joinMulticast(Ipv4 group, Ipv4 localAddress);

    // Allows sending broadcasts. Once it has been switched on for a socket that is bound to an adapter's
    // address, receive() also yields the broadcasts that reach the port on that adapter. Not during a
    // receive.
    bool setBroadcast(bool on);

    SendResult sendTo(Endpoint destination, std::span<const std::uint8_t> bytes);

    // Receives one datagram into the buffer; a longer one is cut. A time-out of zero polls. Where a wait
    // cannot be cancelled, as under some layered service providers on Windows, the socket is closed to end
    // it, and fails from then on.
    ReceiveResult receive(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                          Datagram& datagram);

    // For image streams: waits only when the socket is empty, and reads ahead in batches where the
    // system can. The bytes lie in the socket's own memory until the next call.
    ReceiveResult receiveStreamed(std::chrono::milliseconds timeout, Datagram& datagram);

    // Ends the wait of a receive on another thread soon, and that of every later receive at once.
    void interrupt();

    // For a thread that receives from several sockets: waits until one of them has a datagram for
    // receive(), at most for the time-out, and leaves it there. False when none came in time. An
    // interrupt does not end this wait; a socket that was interrupted or closed before it is passed over.
    static bool waitForAny(std::span<UdpSocket* const> sockets, std::chrono::milliseconds timeout);

private:
    struct State;
    explicit UdpSocket(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

} // namespace kelcam2::platform
