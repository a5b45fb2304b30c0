#include "transport/network/socket_size_probe.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/udp_socket.h"
#include "settings/settings.h"

namespace kelcam2 {
namespace {

constexpr std::int32_t kSmallestSize = 16 << 10;
// Windows grants any size and locks that much kernel memory, so the probe climbs no higher than this.
constexpr std::int32_t kLargestSize = 256 << 20;

// The size that the system reports after this one was asked for.
std::optional<std::int32_t> ask(platform::UdpSocket& socket, std::int32_t size) {
    return socket.setReceiveBufferSize(size) ? socket.receiveBufferSize() : std::nullopt;
}

} // namespace

void probeSocketSizes() {
    const auto socket = platform::UdpSocket::open();
    if (!socket) {
        return;
    }
    const auto initial = socket->receiveBufferSize();
    const auto smallest = ask(*socket, kSmallestSize);
    if (!initial || !smallest) {
        return;
    }
    // Linux reports twice what it grants.
    const std::int32_t factor = *smallest == 2 * kSmallestSize ? 2 : 1;
    settings.minSocketSize = *smallest / factor;

    for (std::int32_t size = std::clamp(*initial, kSmallestSize, kLargestSize);;
         size = std::min(2 * size, kLargestSize)) {
        const auto reported = ask(*socket, size);
        if (!reported) {
            return;
        }
        const std::int32_t granted = std::min(*reported / factor, kLargestSize);
        settings.maxSocketSize = granted;
        if (granted < size || size == kLargestSize) {
            return;
        }
    }
}

} // namespace kelcam2
