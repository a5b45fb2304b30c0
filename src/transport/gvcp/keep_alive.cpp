#include "transport/gvcp/keep_alive.h"

#include <array>

#include "platform/clock.h"

namespace kelcam2 {
namespace {

std::chrono::seconds wholeSecondsNow() {
    return std::chrono::floor<std::chrono::seconds>(platform::SteadyClock::now().time_since_epoch());
}

// One that cannot be sent is as good as one lost on the way: the next follows after the interval.
void send(CommonSocketInterface& socket, Bytes datagram) {
    (void)socket.send(datagram);
}

} // namespace

void KeepAlive::start(CommonSocketInterface& socket, std::uint32_t sourcePortRegister) {
    std::array<std::uint8_t, sizeof(std::uint32_t)> datagram{};
    writeBig<std::uint32_t>(datagram, 0, sourcePortRegister);
    socket.setRemotePort(static_cast<std::uint16_t>(sourcePortRegister));
    send(socket, datagram);
    lastSent_ = wholeSecondsNow();
}

void KeepAlive::sendIfDue(CommonSocketInterface& socket, std::chrono::seconds interval) {
    if (interval == std::chrono::seconds::zero()) {
        return;
    }
    const std::chrono::seconds now = wholeSecondsNow();
    if (now >= lastSent_ + interval) {
        std::array<std::uint8_t, sizeof(std::uint32_t)> datagram{};
        writeLittle<std::uint32_t>(datagram, 0, static_cast<std::uint32_t>(now.count()));
        send(socket, datagram);
        lastSent_ = now;
    }
}

} // namespace kelcam2
