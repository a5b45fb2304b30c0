// The wait for the answers to a request. It ends on time however many datagrams arrive, yet a thread
// that was kept from running until its time was up still gets those that are waiting.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "transport/sockets/socket.h"

namespace kelcam2 {

class AnswerWait {
public:
    AnswerWait(CommonSocketInterface& socket, std::chrono::milliseconds timeout, Ipv4 sender = kAnyAddress)
        : socket_(socket), timeout_(timeout), sender_(sender), deadline_(timeout) {}

    // Valid until the next call. Nothing when the wait is over.
    std::optional<Datagram> next();

    // Why it is over: EV_ERR_TIMEOUT, or the status of a failed receive.
    EvisionStatus endStatus() const { return endStatus_; }

    // Grants the whole time-out again.
    void restart();

private:
    static constexpr std::size_t kLongestAnswer = 576;
    static constexpr unsigned kMostOverdueDatagrams = 1024;

    CommonSocketInterface& socket_;
    const std::chrono::milliseconds timeout_;
    const Ipv4 sender_;
    platform::Deadline deadline_;
    unsigned overdueDatagrams_ = 0;
    EvisionStatus endStatus_ = EV_ERR_TIMEOUT;
    std::array<std::uint8_t, kLongestAnswer> buffer_{};
};

} // namespace kelcam2
