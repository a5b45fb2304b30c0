// One open stream channel: its socket, and the thread that feeds the attached handler from it.
// Its owner calls it from one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "platform/thread.h"
#include "transport/gvcp/capabilities.h"
#include "transport/gvcp/control_channel.h"
#include "transport/gvcp/keep_alive.h"
#include "transport/gvsp/stream_handler.h"
#include "transport/sockets/filter_drivers.h"
#include "transport/sockets/filter_socket.h"

namespace kelcam2 {

// What the camera client knows when a handler is attached.
struct StreamSetup {
    StreamContext context;
    bool hasSourcePort = false;
    FilterDriver boundDriver = FilterDriver::None;
    ResendTuning resendTuning;
};

class StreamChannel {
public:
    StreamChannel(ControlChannel& control, std::unique_ptr<CommonSocketInterface> socket, SocketType type);
    ~StreamChannel();
    StreamChannel(const StreamChannel&) = delete;
    StreamChannel& operator=(const StreamChannel&) = delete;

    std::uint16_t localPort() { return socket_->getLocalPort(); }
    const EvisionStreamHandler* handler() const { return handler_; }

    // Replaces the handler and starts the thread. After a failure no handler is attached.
    EvisionStatus attach(EvisionStreamHandler& handler, const StreamSetup& setup);
    // Waits for the thread, for one receive time-out at most.
    void detach();

private:
    bool openDriverStream(const StreamSetup& setup);
    void closeDriverStream();

    // The thread.
    void run(bool wholeImages);
    void receivePackets();
    void receiveImages();
    bool goesOn() const { return !stopping_ && !handler_->isAcquireLimitReached(); }
    void paceEmptyReceives();
    void sendKeepAliveIfDue();

    ControlChannel& control_;
    const std::unique_ptr<CommonSocketInterface> socket_;
    FilterSocket* const filterSocket_; // the same socket when a driver brings the stream, else null

    // The thread has these to itself while it runs; handler_ changes only while it does not.
    EvisionStreamHandler* handler_ = nullptr;
    KeepAlive keepAlive_;
    platform::SteadyClock::time_point lastEmptyReceive_;

    std::atomic<bool> stopping_{false};
    platform::Thread thread_;
};

} // namespace kelcam2
