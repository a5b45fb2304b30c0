/*
 * Runs a simulated camera on a thread of its own, beside the calls that a test makes. Both sides
 * take the one mutex through catchUp(), which first serves whatever waits on the sockets. An
 * arrival is parsed, carried out by the device if it concerns it, answered by way of the injected
 * faults, and logged. Answers that a fault delays or repeats wait in heldBack_ for the thread;
 * those it holds wait for releaseAnswers().
 */
#include "support/camera/lab/camera.h"

#include <sys/epoll.h>

#include <atomic>
#include <cstdio>
#include <utility>

namespace kelcam2::test::cam {
namespace {

// How often the thread looks at the clock: for the heartbeat and its own end, and for delayed answers.
constexpr int kIdleTickMs = 10;
// Used while heldBack_ has entries, so a delayed answer leaves soon after it falls due.
constexpr int kBusyTickMs = 1;

// So that a flood on one socket keeps neither the others nor the test waiting for ever.
constexpr int kMostArrivalsAtOnce = 4096;

std::uint32_t freeAddress(Link link, std::uint32_t number) {
    constexpr std::uint32_t kFirst = 100;
    constexpr std::uint32_t kCount = 150;
    if (link == Link::Loopback) {
        return INADDR_LOOPBACK;
    }
    // Hosts 100 to 249 of the link's subnet are handed out in turn, so number 150 gets the same
    // address as number 0. On loopback the cameras share one address.
    return ((link == Link::First ? kHost : kSecondHost) & kMask) + kFirst + number % kCount;
}

} // namespace

CameraOptions completed(CameraOptions options) {
    static std::atomic<std::uint32_t> cameras;
    // Counts up on each call, even if nothing is left open, and is atomic so that cameras may be
    // made from several threads.
    const std::uint32_t number = cameras++;
    if (options.address == 0) {
        options.address = freeAddress(options.link, number);
    }
    if (options.mac == 0) {
        options.mac = kMakerMac + 0xA0'0001 + number;
    }
    if (options.serial.empty()) {
        // Needs the MAC settled above. The low 24 bits are written in decimal: a MAC ending in
        // A0:00:01 gives SN10485761.
        options.serial = "SN" + std::to_string(options.mac & 0xFF'FFFF);
    }
    return options;
}

// The epoll set has to exist before the device, which registers its sockets there. The thread is
// the last member, so it starts when the rest is built and is joined before the rest is destroyed.
Camera::Camera(const CameraOptions& options)
    : options_(options),
      epoll_(epoll_create1(EPOLL_CLOEXEC), "make an epoll set"),
      device_(options, epoll_.number()) {}

Buffer Camera::peek(std::uint32_t address, std::uint32_t size) {
    const Lock lock = catchUp();
    const View bytes = device_.peek(address, size);
    // Copied while the lock is held, because the device's memory may change as soon as it is
    // released.
    return {bytes.begin(), bytes.end()};
}

void Camera::poke(std::uint32_t address, const Buffer& bytes) {
    const Lock lock = catchUp();
    device_.poke(address, bytes);
}

void Camera::holdByOtherHost(std::uint32_t privilege, std::uint16_t switchOverKey) {
    const Lock lock = catchUp();
    device_.holdByOtherHost(privilege, switchOverKey);
}

void Camera::vanish() {
    const Lock lock = catchUp();
    // Without this the thread would later try to send from a device that has no sockets left.
    dropHeldBack();
    device_.powerOff();
}

void Camera::reappear(std::uint32_t address) {
    const Lock lock = catchUp();
    dropHeldBack();
    lastEventId_ = 0;
    // Address 0 brings the camera back where it was. Faults and logs outlive the restart, while
    // event ids begin again at 1.
    device_.powerOn(address != 0 ? address : device_.address());
}

void Camera::inject(const AnswerFault& fault) {
    const Lock lock = catchUp();
    faults_.add(fault);
}

void Camera::clearFaults() {
    const Lock lock = catchUp();
    faults_.clear();
    dropHeldBack();
}

void Camera::releaseAnswers() {
    const Lock lock = catchUp();
    // The list is emptied before the first send, so no answer can go out twice. Each is sent once
    // here, whatever its delay or repeats say.
    for (const HeldBack& held : std::exchange(heldUntilReleased_, {})) {
        transmit(held.transmission, held.to);
    }
}

std::vector<ReceivedCommand> Camera::commands(std::optional<std::uint16_t> opcode) {
    const Lock lock = catchUp();
    // The log also holds commands that did not concern the device and those that a fault lost.
    // Without an opcode all of them are returned.
    auto commands = logs_.commands.entries();
    std::erase_if(commands,
                  [&](const ReceivedCommand& command) { return opcode && command.opcode != *opcode; });
    return commands;
}

std::vector<ReceivedResend> Camera::resendRequests() {
    const Lock lock = catchUp();
    return logs_.resends.entries();
}

std::vector<ReceivedKeepAlive> Camera::keepAlives(std::uint32_t channel) {
    const Lock lock = catchUp();
    return logs_.keepAlives[channel].entries();
}

std::vector<ReceivedEventAcknowledge> Camera::eventAcknowledges() {
    const Lock lock = catchUp();
    return logs_.eventAcknowledges.entries();
}

void Camera::clearLogs() {
    const Lock lock = catchUp();
    logs_ = {};
}

std::uint32_t Camera::actionsTaken() {
    const Lock lock = catchUp();
    return device_.actionsTaken();
}

Buffer Camera::sendEvent(const CameraEvent& event) {
    const Lock lock = catchUp();
    lastEventId_ =
        event.requestId != 0 ? event.requestId : static_cast<std::uint16_t>(lastEventId_ % 0xFFFF + 1);
    Buffer message = eventMessage(event, lastEventId_);
    device_.send(kMessageChannel, message);
    return message;
}

void Camera::sendRaw(const Buffer& bytes, std::uint32_t channel) {
    const Lock lock = catchUp();
    device_.send(channel, bytes);
}

void Camera::configureStream(const StreamOptions& options, std::uint32_t channel) {
    streamer(channel).configure(options);
}

Layout Camera::layout(std::uint32_t channel) {
    return streamer(channel).format().layout;
}

std::uint32_t Camera::trailerPacketId(std::uint32_t channel) {
    return streamer(channel).format().trailerPacketId();
}

void Camera::stopStreaming() {
    // Four bytes make Device::poke() treat this as a register write, which clears the acquiring
    // flag and tells the streamers, before each of them is asked to finish.
    poke(kAcquisitionStop, {0, 0, 0, 1});
    for (std::uint32_t channel = 0; channel < options_.channels; ++channel) {
        streamer(channel).finish();
    }
}

std::uint64_t Camera::sendImages(std::uint32_t count, std::uint32_t channel) {
    return streamer(channel).sendImages(count);
}

std::uint64_t Camera::sendPartialImage(const PartialImage& image, std::uint32_t channel) {
    return streamer(channel).sendPartialImage(image);
}

void Camera::sendPackets(std::uint64_t blockId, std::uint32_t first, std::uint32_t last,
                         std::uint32_t channel) {
    streamer(channel).sendPackets(blockId, first, last);
}

StreamCounts Camera::counts(std::uint32_t channel) {
    return streamer(channel).counts();
}

Camera::Lock Camera::catchUp() {
    Lock lock(mutex_);
    // Comes before the heartbeat check, so that a command already waiting in a socket is heard
    // before control can expire. The caller has to keep the returned lock for as long as it uses
    // the state.
    serveSockets();
    device_.checkHeartbeat();
    return lock;
}

Streamer& Camera::streamer(std::uint32_t channel) {
    const Lock lock = catchUp();
    // The reference stays good after the lock is gone, because a restart reuses the streamers
    // instead of replacing them. Calls on it may therefore overlap with a setUp() caused by a
    // command.
    return device_.streamer(channel);
}

void Camera::run(const std::stop_token& stop) {
    for (int tick = kIdleTickMs; !stop.stop_requested();) {
        epoll_event ready{};
        // Serves just to wake the thread, so which socket is ready does not matter: catchUp() goes
        // through them all. Data left unread wakes it again at once, and a stop request is noticed
        // after one tick at the latest.
        epoll_wait(epoll_.number(), &ready, 1, tick);
        try {
            const Lock lock = catchUp();
            transmitWhatIsDue();
            tick = heldBack_.empty() ? kIdleTickMs : kBusyTickMs;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "camera_lab: %s\n", error.what());
        }
    }
}

void Camera::serveSockets() {
    // By index and by copy, because ForceIP replaces the sockets.
    for (std::size_t i = 0; i < device_.listeners().size(); ++i) {
        // The copy shares ownership of the socket, so the loop below can go on reading it even
        // after a ForceIP has emptied the list.
        const Device::Listener listener = device_.listeners()[i];
        for (int count = 0; count < kMostArrivalsAtOnce; ++count) {
            auto arrival = listener.socket->receive();
            if (!arrival) {
                break;
            }
            handle(listener, std::move(*arrival));
        }
    }
}

void Camera::handle(const Device::Listener& listener, Arrival arrival) {
    if (listener.channel) {
        // A channel's socket receives no commands. What is not an event acknowledge on the message
        // channel is logged as a keep-alive, whatever its bytes.
        const auto acknowledge = parseEventAcknowledge(arrival.bytes);
        if (acknowledge && listener.channel == kMessageChannel) {
            logs_.eventAcknowledges.add(*acknowledge);
        } else {
            logs_.keepAlives[*listener.channel].add({arrival.sender, std::move(arrival.bytes)});
        }
        return;
    }
    auto command = parseCommand(std::move(arrival), listener.socket->local().address);
    if (!command) {
        return;
    }
    if (device_.concerns(*command)) {
        respond(*command);
    }
    if (command->opcode == kPacketResend) {
        logs_.resends.add(parseResend(*command));
    }
    // Last, because the command is moved away here.
    logs_.commands.add(std::move(*command));
}

void Camera::respond(const ReceivedCommand& command) {
    const auto fault = faults_.take(command);
    if (fault && fault->kind == Fault::LoseCommand) {
        return;
    }
    const bool refused = fault && fault->kind == Fault::Refuse;
    // A refused command is not carried out, so it leaves registers and control untouched.
    const Answer answer = refused ? answerTo(command, fault->status) : device_.execute(command);
    if ((command.flags & kWantsAcknowledge) == 0) {
        return;
    }
    // Judged after the command has run, so the answer to a ForceIP goes by the new subnet. A host
    // outside it is reached by broadcast, on the port it sent from.
    const Peer to{device_.inSubnet(command.sender.address) ? command.sender.address : kBroadcast,
                  command.sender.port};
    if (!fault) {
        transmit({answer.bytes()}, to);
        return;
    }
    for (const Transmission& transmission : distort(answer, *fault)) {
        if (transmission.held) {
            heldUntilReleased_.push_back({transmission, to});
        } else if (transmission.delay.count() == 0 && !transmission.repeats) {
            transmit(transmission, to);
        } else {
            // Repeats come here even without a delay, since the thread does the repeating.
            heldBack_.emplace(Clock::now() + transmission.delay, HeldBack{transmission, to});
        }
    }
}

void Camera::dropHeldBack() {
    heldBack_.clear();
    heldUntilReleased_.clear();
}

void Camera::transmit(const Transmission& transmission, Peer to) {
    if (transmission.source == Transmission::Source::Camera) {
        // The first listener is the control socket on the camera's own address; Device::moveTo()
        // opens it before the others.
        device_.listeners().at(0).socket->send(to, transmission.bytes);
        return;
    }
    const std::uint32_t stranger = options_.link == Link::Loopback ? INADDR_LOOPBACK + 1 : kStranger;
    const Peer from = transmission.source == Transmission::Source::OtherAddress
                          ? Peer{stranger, kControlPort}
                          : Peer{device_.address(), kControlPort + 1};
    sendStray({from, to, transmission.bytes, options_.link});
}

void Camera::transmitWhatIsDue() {
    const auto now = Clock::now();
    // The time is read once and compared strictly, so a repeat with no delay, put back at now,
    // waits for the next pass instead of looping here.
    while (!heldBack_.empty() && heldBack_.begin()->first < now) {
        HeldBack due = std::move(heldBack_.extract(heldBack_.begin()).mapped());
        transmit(due.transmission, due.to);
        // The next time is worked out before the entry is moved from. A repeat goes on until
        // dropHeldBack() clears it.
        if (const auto next = now + due.transmission.delay; due.transmission.repeats) {
            heldBack_.emplace(next, std::move(due));
        }
    }
}

} // namespace kelcam2::test::cam
