/*
 * Models the camera behind the sockets: its registers, who controls it, its listeners and its
 * streamers. Commands enter at execute(); a register write is checked by writeWord() and then
 * takes effect in store(), where poke() joins in without the checks. Changes of address, control
 * or stream registers end in setUpStreams(), which hands the current settings to the streamers.
 * There is no locking here, so the caller has to let one thread in at a time, as Camera does with
 * its mutex.
 */
#include "support/camera/lab/device.h"

#include <sys/epoll.h>

namespace kelcam2::test::cam {
namespace {

constexpr std::uint32_t kWordSize = 4;
constexpr std::uint32_t kLongestRead = 536;
constexpr std::uint32_t kSizeBits = 0xFFFF;

} // namespace

Device::Device(const CameraOptions& options, int epoll) : options_(options), epoll_(epoll) {
    for (std::uint32_t channel = 0; channel < options.channels; ++channel) {
        // Made before powerOn(), which restarts them and opens a socket for each.
        streamers_.push_back(std::make_unique<Streamer>(options.largestPacket));
    }
    powerOn(options.address);
}

void Device::powerOn(std::uint32_t address) {
    // Read before the memory is made anew, so that mask and gateway survive the restart. The
    // address comes from the caller, and the count of actions is kept.
    const std::uint32_t mask = memory_.word(kCurrentMask);
    const std::uint32_t gateway = memory_.word(kCurrentGateway);
    powerOff();
    memory_ = Memory(options_);
    for (const auto& streamer : streamers_) {
        streamer->restart();
    }
    moveTo(address, mask, gateway);
}

void Device::powerOff() {
    // Goes first, so that the setUpStreams() run by the release of control finds no sockets and
    // the streamers let go of theirs. A socket closes with its last owner, and closing also takes
    // it out of the epoll set.
    listeners_.clear();
    changePrivilege({}, 0);
}

bool Device::inSubnet(std::uint32_t address) const {
    return ((address ^ memory_.word(kCurrentAddress)) & memory_.word(kCurrentMask)) == 0;
}

bool Device::concerns(const ReceivedCommand& command) const {
    const bool neighbour = inSubnet(command.sender.address);
    switch (command.opcode) {
    case kDiscovery:
        return neighbour || (options_.answersForeignHosts && (command.flags & kAllowsBroadcast) != 0);
    case kForceIp:
        // Goes by the MAC alone, because this command must also reach a camera whose address does
        // not fit the sender's subnet.
        return forcedMac(command) == options_.mac;
    case kAction:
        return neighbour && command.values[0] == memory_.word(kActionDeviceKey) &&
               command.values[1] == memory_.word(kActionGroupKey) &&
               memory_.hasBits(kActionGroupMask, command.values[2]);
    default:
        // A command sent to a broadcast address is ignored here, unlike the three kinds above.
        return neighbour && command.destination == address();
    }
}

Answer Device::execute(const ReceivedCommand& command) {
    // Comes before the dispatch, so a command that is then refused has been heard as well.
    privilege_.heardFrom(command.sender);
    Answer answer = answerTo(command, kSuccess);
    switch (command.opcode) {
    case kReadReg:
    case kReadMem:
        return read(command);
    case kWriteReg:
    case kWriteMem:
        return write(command);
    case kDiscovery:
        append(answer.payload, memory_.read(0, kIdentityEnd));
        break;
    case kForceIp:
        // Address 0 asks for the one that the camera would choose itself.
        if (command.values[0] == 0) {
            moveTo(options_.address, options_.mask, options_.gateway);
        } else {
            // Moving closes the old sockets and ends control, so the answer built above leaves
            // through the new control socket.
            moveTo(command.values[0], command.values[1], command.values[2]);
        }
        break;
    case kAction:
        ++actionsTaken_;
        break;
    case kPacketResend:
        // The channel comes from the host and is checked first, since streamer() throws on one
        // that does not exist.
        if (const ReceivedResend request = parseResend(command); request.channel < streamers_.size()) {
            streamer(request.channel).resend(request);
        }
        break;
    default:
        answer.status = kNotImplemented;
    }
    return answer;
}

void Device::checkHeartbeat() {
    if (privilege_.expired()) {
        changePrivilege({}, 0);
    }
}

View Device::peek(std::uint32_t address, std::uint32_t size) {
    // It follows the stream's options too, which change without a write.
    if (address <= kPayloadSize && address + size > kPayloadSize && !streamers_.empty()) {
        memory_.setWord(kPayloadSize, payloadSize(streamer(0).format().layout));
    }
    return memory_.read(address, size);
}

void Device::poke(std::uint32_t address, View bytes) {
    if (bytes.size() == kWordSize) {
        // One word acts like a write by another host, with its side effects but without the checks
        // of access and value. Other lengths are plain bytes: they can change settings, but they
        // start no acquisition and fire no test packet.
        store(Privilege::kOtherHost, address, get<std::uint32_t>(bytes, 0));
    } else {
        memory_.write(address, bytes);
        setUpStreams();
    }
}

void Device::holdByOtherHost(std::uint32_t privilege, std::uint16_t switchOverKey) {
    memory_.setWord(kSwitchOverKey, switchOverKey);
    changePrivilege(Privilege::kOtherHost, privilege);
}

void Device::send(std::uint32_t channel, View bytes) const {
    const auto socket = socketOf(channel);
    // Port 0 stands for a channel that the host has not opened, or that was closed when control
    // ended.
    if (!socket || destinationOf(channel).port == 0) {
        throw std::runtime_error("the channel is not open");
    }
    socket->send(destinationOf(channel), bytes);
}

Streamer& Device::streamer(std::uint32_t channel) const {
    if (channel >= streamers_.size()) {
        throw std::runtime_error("the camera has no stream channel " + std::to_string(channel));
    }
    return *streamers_[channel];
}

void Device::moveTo(std::uint32_t address, std::uint32_t mask, std::uint32_t gateway) {
    claimAddress(options_.link, address, mask);
    // Also ends control, so a host has to take it again at the new address.
    powerOff();
    memory_.setWord(kCurrentAddress, address);
    memory_.setWord(kCurrentMask, mask);
    memory_.setWord(kCurrentGateway, gateway);

    // Has to be the first listener, because Camera sends its answers through the one at index 0.
    listen({address, kControlPort});
    if (options_.link != Link::Loopback) {
        listen({kBroadcast, kControlPort});
        // The smallest subnets and the largest have no broadcast address of their own.
        if (~mask > 1 && mask != 0) {
            listen({address | ~mask, kControlPort});
        }
    }
    // Without the option the registers read 0, though the sockets are open all the same.
    const auto shown = [this](std::uint16_t port) { return options_.sourcePorts ? port : 0; };
    // Port 0 lets the system choose a free one, and listen() returns the choice.
    memory_.setWord(kMessageSourcePort, shown(listen({address, 0}, kMessageChannel)));
    for (std::uint32_t channel = 0; channel < streamers_.size(); ++channel) {
        memory_.setWord(kStreamSourcePort + channel * kChannelStride, shown(listen({address, 0}, channel)));
    }
    // Must come after the listeners are open, since the streamers receive their sockets here.
    setUpStreams();
}

std::uint16_t Device::listen(Peer local, std::optional<std::uint32_t> channel) {
    const auto socket = std::make_shared<const Socket>(options_.link, local);
    epoll_event readable{.events = EPOLLIN};
    // Done before the socket joins the list, so one that cannot be watched is closed again by the
    // exception.
    checked(epoll_ctl(epoll_, EPOLL_CTL_ADD, socket->number(), &readable), "watch a socket");
    listeners_.push_back({socket, channel});
    return socket->local().port;
}

std::shared_ptr<const Socket> Device::socketOf(std::uint32_t channel) const {
    // Control sockets carry no channel and so cannot match. While the camera is off the result is
    // null.
    const auto found = std::ranges::find(listeners_, std::optional(channel), &Listener::channel);
    return found != listeners_.end() ? found->socket : nullptr;
}

Peer Device::destinationOf(std::uint32_t channel) const {
    const bool messages = channel == kMessageChannel;
    const std::uint32_t address =
        messages ? kMessageDestination : kStreamDestination + channel * kChannelStride;
    const std::uint32_t port = messages ? kMessagePort : kStreamPort + channel * kChannelStride;
    return {memory_.word(address), static_cast<std::uint16_t>(memory_.word(port))};
}

Answer Device::read(const ReceivedCommand& command) {
    const std::uint32_t size = command.opcode == kReadMem ? command.values.front() : kWordSize;
    if (!privilege_.mayRead(command.sender)) {
        return answerTo(command, kAccessDenied);
    }
    if (size > kLongestRead) {
        return answerTo(command, kInvalidParameter);
    }
    Answer answer = answerTo(command, kSuccess);
    for (const std::uint32_t address : command.addresses) {
        // The first bad address ends the read. If the second of three registers fails, the answer
        // has its error status and the 4 bytes of the first.
        answer.status = Memory::checkAccess(address, size);
        if (answer.status != kSuccess) {
            break;
        }
        append(answer.payload, peek(address, size));
    }
    return answer;
}

Answer Device::write(const ReceivedCommand& command) {
    const bool toMemory = command.opcode == kWriteMem;
    // Checked before anything is written: writes to memory, and several registers in one command,
    // each need a capability that the test may switch off.
    if (toMemory ? !memory_.hasBits(kControlCapability, kCanWriteMemory)
                 : command.values.size() > 1 && !memory_.hasBits(kControlCapability, kCanConcatenate)) {
        return answerTo(command, kNotImplemented);
    }
    Answer answer = answerTo(command, kSuccess);
    for (std::uint32_t i = 0; i < command.values.size(); ++i) {
        const std::uint32_t address =
            toMemory ? command.addresses.front() + i * kWordSize : command.addresses[i];
        answer.status = writeWord(command.sender, address, command.values[i]);
        if (answer.status != kSuccess) {
            break;
        }
        // Tells the host how far the write got, in bytes for memory and in registers otherwise. If
        // the third of four words fails, this is 8 or 2, and the first two words stay written.
        put<std::uint32_t>(answer.payload, 0, (i + 1) * (toMemory ? kWordSize : 1));
    }
    return answer;
}

std::uint16_t Device::writeWord(Peer host, std::uint32_t address, std::uint32_t value) {
    // The privilege register has a rule of its own, since a host must be able to ask for control
    // before it has it. Other registers are open to the holder, or to anyone while nobody holds
    // control and the options allow it.
    const bool allowed = address == kPrivilege
                             ? privilege_.mayChange(host, value)
                             : privilege_.heldBy(host) || (!privilege_.held() && !options_.writesNeedControl);
    const std::uint16_t status = allowed ? memory_.checkWrite(address, value) : kAccessDenied;
    if (status == kSuccess) {
        store(host, address, value);
    }
    return status;
}

void Device::store(Peer host, std::uint32_t address, std::uint32_t value) {
    // Maps a channel's register to its counterpart in channel 0, so that one case serves all
    // channels; the address itself still tells them apart.
    switch (inFirstChannel(address)) {
    case kPrivilege:
        changePrivilege(host, value);
        return;
    case kAcquisitionStart:
    case kAcquisitionStop:
        acquiring_ = address == kAcquisitionStart;
        break;
    case kPacketSize:
        // The request bit is not stored, so it reads back as 0 and a later setup does not see it.
        memory_.setWord(address, value & ~kFireTestPacket);
        if ((value & kFireTestPacket) != 0) {
            // The distance from the first channel's register gives the channel: two strides
            // further is channel 2.
            fireTestPacket((address - kPacketSize) / kChannelStride, value & kSizeBits);
        }
        break;
    default:
        memory_.setWord(address, value);
    }
    // Registers from the scratch area on have no bearing on the streams.
    if (address < kScratch) {
        setUpStreams();
    }
}

// A camera that nobody controls closes its channels. After a switch-over they stay as they were.
void Device::changePrivilege(Peer host, std::uint32_t value) {
    privilege_.change(host, value);
    if (privilege_.held()) {
        return;
    }
    acquiring_ = false;
    // Clearing the ports closes the channels: send() refuses them until a host writes a port
    // again.
    memory_.setWord(kMessagePort, 0);
    for (std::uint32_t channel = 0; channel < streamers_.size(); ++channel) {
        memory_.setWord(kStreamPort + channel * kChannelStride, 0);
    }
    setUpStreams();
}

void Device::fireTestPacket(std::uint32_t channel, std::uint32_t packetSize) const {
    const auto socket = socketOf(channel);
    // A packet larger than the path carries vanishes without an error, which is how a host finds
    // the largest size that works.
    if (!socket || packetSize > options_.largestPacket) {
        return;
    }
    Buffer packet = testPacket(packetSize);
    if (!memory_.hasBits(kControlCapability, kHasTestData)) {
        // A camera without the test data feature still sends a packet of the requested length, but
        // filled with zeros.
        std::ranges::fill(packet, 0);
    }
    if (options_.damagedTestData) {
        // Flips one bit and keeps the length, so the damage shows only to a host that compares the
        // contents.
        packet.back() ^= 1;
    }
    socket->send(destinationOf(channel), packet);
}

void Device::setUpStreams() {
    // Everything is read afresh from the registers, so callers need not say what changed. The
    // picture's layout, the frame rate and the acquiring flag are common to all channels, while
    // socket, destination and packet size belong to each.
    const Layout layout{memory_.word(kWidth), memory_.word(kHeight), memory_.word(kPixelFormat)};
    for (std::uint32_t channel = 0; channel < streamers_.size(); ++channel) {
        const BlockFormat format{layout, memory_.word(kPacketSize + channel * kChannelStride) & kSizeBits,
                                 memory_.hasBits(kStreamConfiguration, kLongIdsEnabled)};
        streamer(channel).setUp(
            {.socket = socketOf(channel),
             .destination = destinationOf(channel),
             .format = format,
             .frameRate = memory_.word(kFrameRate),
             .acquiring = acquiring_,
             .extendedStatus = memory_.hasBits(kControlConfiguration, kExtendedStatusEnabled)});
    }
}

} // namespace kelcam2::test::cam
