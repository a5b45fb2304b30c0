// A UDP socket on host0 that does the least the operating system allows: blocking calls, no look at the
// sender, and batches where there are any. It shares no code with the library's sockets.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/endpoint.h"
#include "transport/bytes.h"

namespace kelcam2::bench {

class BareSocket {
public:
    static constexpr std::chrono::seconds kTimeout{1};

    explicit BareSocket(std::size_t longestDatagram);
    ~BareSocket();

    std::uint16_t port() const;
    void sendTo(Endpoint destination, Bytes datagram);

    // Both wait for a datagram, and answer nothing after kTimeout. The bytes last until the next call.
    Bytes receive();
    std::span<const Bytes> receiveBatch();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace kelcam2::bench
