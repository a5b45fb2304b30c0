#include "transport/gvcp/stream_channel.h"

#include <algorithm>

#include "transport/gvcp/driver_stream.h"

namespace kelcam2 {
namespace {

using std::chrono::milliseconds;

// How late a keep-alive may be while packets keep coming.
constexpr milliseconds kKeepAliveSlack{2000};

// No receive that brings nothing takes less, whatever the settings or a driver do.
constexpr milliseconds kShortestWait{1};

} // namespace

StreamChannel::StreamChannel(ControlChannel& control, std::unique_ptr<CommonSocketInterface> socket,
                             SocketType type)
    : control_(control),
      socket_(std::move(socket)),
      filterSocket_(type == SocketType::Filter ? static_cast<FilterSocket*>(socket_.get()) : nullptr) {}

StreamChannel::~StreamChannel() {
    // An interrupt lasts, so only a socket that is not needed again can have its wait cut short.
    stopping_ = true;
    socket_->interrupt();
    detach();
}

EvisionStatus StreamChannel::attach(EvisionStreamHandler& handler, const StreamSetup& setup) {
    detach();
    handler.reset();
    handler.setContext(setup.context);
    handler_ = &handler;

    if (filterSocket_ != nullptr && !openDriverStream(setup)) {
        detach();
        return EV_ERR_RESOURCE;
    }
    if (setup.hasSourcePort) {
        // A port that cannot be read counts as 0.
        std::uint32_t sourcePort = 0;
        (void)control_.readReg(bootstrap::ofChannel(bootstrap::kStreamSourcePort, setup.context.channel),
                               sourcePort);
        keepAlive_.start(*socket_, sourcePort);
    }
    const bool wholeImages = filterSocket_ != nullptr && setup.boundDriver == FilterDriver::Older;
    stopping_ = false;
    if (!thread_.start([this, wholeImages] { run(wholeImages); })) {
        detach();
        return EV_ERR_SOCKET;
    }
    return EV_OK;
}

void StreamChannel::detach() {
    stopping_ = true;
    thread_.join();
    closeDriverStream();
    if (handler_ != nullptr) {
        // The handler's time-out may still want resends, from a client that is about to go.
        handler_->setContext({});
        handler_ = nullptr;
    }
}

bool StreamChannel::openDriverStream(const StreamSetup& setup) {
    switch (setup.boundDriver) {
    case FilterDriver::Performance:
        return openPacketFilterStream(*filterSocket_, control_, *handler_) == EV_OK;
    case FilterDriver::Older:
        return openFilterStream(*filterSocket_, control_, *handler_, setup.context.channel,
                                setup.resendTuning) == EV_OK;
    case FilterDriver::None:
        break;
    }
    return false;
}

void StreamChannel::closeDriverStream() {
    if (filterSocket_ != nullptr) {
        filterSocket_->closeStream();
    }
}

void StreamChannel::run(bool wholeImages) {
    if (getIncreasePriorityClass() == 1) {
        platform::raiseProcessPriority();
    }
    if (getIncreaseThreadPriority() == 1) {
        platform::raiseThreadPriority();
    }
    while (goesOn()) {
        try {
            wholeImages ? receiveImages() : receivePackets();
        } catch (...) {
            // Short of memory, most likely. That costs a packet or an image, but not the stream.
            paceEmptyReceives();
        }
    }
    // At the acquire limit a driver must not go on filling buffers until somebody closes the channel.
    closeDriverStream();
}

void StreamChannel::receivePackets() {
    const Ipv4 camera = control_.location().ip;
    // A receive takes its time-out at most, so their sum bounds the time since the clock was last read.
    milliseconds unwatched{0};
    Datagram datagram;
    while (goesOn()) {
        const milliseconds timeout = std::max(milliseconds(handler_->getReceiveTimeout()), kShortestWait);
        const bool received = socket_->recv(timeout, datagram) == EV_OK;
        if (received) {
            // One from another address counts as a receive that brought nothing, so that the statistics
            // show why a camera that streams from there gives no image.
            handler_->processPacket(datagram.sender.address == camera ? datagram.bytes : Bytes{});
        } else if (!stopping_) {
            handler_->processPacket({});
            paceEmptyReceives();
        }
        unwatched += timeout;
        if (!received || unwatched >= kKeepAliveSlack) {
            unwatched = milliseconds::zero();
            sendKeepAliveIfDue();
        }
    }
}

void StreamChannel::receiveImages() {
    while (goesOn()) {
        std::uint32_t bufferIndex = 0;
        if (filterSocket_->waitImage(bufferIndex) == EV_OK) {
            handler_->deliverBuffer(bufferIndex);
        } else {
            paceEmptyReceives();
        }
        sendKeepAliveIfDue();
    }
}

// A failing socket or driver answers at once, and this thread may run at the highest priority.
void StreamChannel::paceEmptyReceives() {
    if (platform::SteadyClock::now() - lastEmptyReceive_ < kShortestWait) {
        platform::sleepMicroseconds(std::chrono::microseconds(kShortestWait).count());
    }
    lastEmptyReceive_ = platform::SteadyClock::now();
}

void StreamChannel::sendKeepAliveIfDue() {
    keepAlive_.sendIfDue(*socket_, std::chrono::seconds(settings.streamChannelSendInterval));
}

} // namespace kelcam2
