// How a stand-in driver gets a stream's packets without a kernel side: it receives from the socket of this
// process that holds the stream's port.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kelcam2::test {

class PortTap {
public:
    // Both in network order, as a driver is given them.
    PortTap(std::uint32_t camera, std::uint16_t port);

    // The camera's next datagram, valid until the next call. Nothing once the port has been silent for
    // this long, or when no socket holds it.
    std::optional<std::span<std::uint8_t>> receive(std::uint32_t timeoutMs);

private:
    std::uint32_t camera_;
    std::optional<int> socket_;
    std::array<std::uint8_t, 16384> memory_{};
};

} // namespace kelcam2::test
