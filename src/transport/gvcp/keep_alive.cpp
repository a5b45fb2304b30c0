#include "transport/gvcp/keep_alive.h"

#include <array>

#include "platform/clock.h"

namespace kelcam2 {
namespace {

std::chrono::seconds wholeSecondsNow() {
    return std::chrono::floor<std::chrono::seconds>(platform::SteadyClock::now().time_since_epoch());
}

} // namespace

void KeepAlive::start(CommonSocketInterface& socket, std::uint32_t sourcePortRegister) {
    std::array<std::uint8_t, sizeof(std::uint32_t)> datagram{};
    writeBig<std::uint32_t>(datagram, 0, sourcePortRegister);
    socket.setRemotePort(static_cast<std::uint16_t>(sourcePortRegister));
    socket.send(datagram);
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
        socket.send(datagram);
        lastSent_ = now;
    }
}

} // namespace kelcam2
