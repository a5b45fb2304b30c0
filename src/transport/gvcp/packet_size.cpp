#include "transport/gvcp/packet_size.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "transport/gvcp/bootstrap.h"
#include "transport/gvsp/packet_format.h"

namespace kelcam2 {
namespace {

constexpr std::uint32_t kSizeStep = 1500;
constexpr std::chrono::milliseconds kTestPacketTimeout{500};

// The low bytes of a 16-bit linear-feedback shift register.
std::vector<std::uint8_t> expectedTestData(std::size_t size) {
    constexpr std::uint32_t kTaps = 0x8016;
    std::vector<std::uint8_t> data(size);
    std::uint32_t state = 0xFFFF;
    for (std::uint8_t& byte : data) {
        byte = static_cast<std::uint8_t>(state);
        state = (state >> 1) ^ ((state & 1) != 0 ? kTaps : 0);
    }
    return data;
}

void dumpTestData(std::uint32_t packetSize, Bytes received, Bytes expected) {
    constexpr std::uint32_t kBytesPerLine = 16;
    platform::writeToDebugger(
        formatString(
            "Test packet with lfsr data of size %d received. First byte: data from test packet. Second byte: generated (expected) lfsr byte from producer.\n",
            packetSize)
            .c_str());
    for (std::uint32_t begin = 0; begin < received.size(); begin += kBytesPerLine) {
        std::string line = formatString("[%04d]: ", begin / kBytesPerLine);
        for (std::uint32_t i = begin; i < begin + kBytesPerLine && i < received.size(); ++i) {
            line += formatString("0x%02x%s0x%02x ", received[i], received[i] == expected[i] ? "=" : "!",
                                 expected[i]);
        }
        platform::writeToDebugger((line + '\n').c_str());
    }
}

// Fires the test packets at one socket and judges what arrives.
class Prober {
public:
    Prober(ControlChannel& control, CommonSocketInterface& socket, const PacketSizeTest& test)
        : control_(control), socket_(socket), test_(test) {}

    EvisionStatus run(std::uint32_t& size) {
        for (std::uint32_t step = kSizeStep; size < test_.maximum; step += kSizeStep) {
            const std::uint32_t candidate = std::min(step, test_.maximum);
            Bytes packet;
            if (const EvisionStatus status = fire(candidate, packet); status != EV_OK) {
                return status;
            }
            if (!hasSize(packet, candidate)) {
                break; // a larger test packet, so there is nothing more to learn
            }
            if (test_.hasTestData && !holdsTestData(packet, candidate)) {
                return EV_ERR_INVALID_ANSWER;
            }
            size = candidate;
        }
        return EV_OK;
    }

private:
    // Some cameras do not count the IP and UDP headers.
    static bool hasSize(Bytes packet, std::uint32_t size) {
        return packet.size() + gvsp::kIpAndUdpHeaderSize == size || packet.size() == size;
    }

    // A stream that an earlier process left running may arrive at this port too, in either id mode.
    static bool isTestPacket(Bytes datagram) {
        const auto packet = parseGvspPacket(datagram);
        return packet && packet->blockId == gvsp::kTestBlockId;
    }

    // Smaller test packets are left over from earlier sizes, and they and whatever is no test packet are
    // skipped. All of them together get one time limit, and when they fill it, no test packet came in
    // time, just as when nothing came.
    EvisionStatus fire(std::uint32_t size, Bytes& packet) {
        if (const EvisionStatus status = control_.writeReg(
                bootstrap::kStreamPacketSize, size | bootstrap::kFireTestPacket | bootstrap::kDoNotFragment);
            status != EV_OK) {
            return status;
        }
        const platform::Deadline deadline(kTestPacketTimeout);
        do {
            Datagram datagram;
            if (const EvisionStatus status =
                    socket_.recvFrom(buffer_, deadline, control_.location().ip, datagram);
                status != EV_OK) {
                return status;
            }
            packet = datagram.bytes;
            if ((hasSize(packet, size) || packet.size() > size) && isTestPacket(packet)) {
                return EV_OK;
            }
        } while (!deadline.passed());
        return EV_ERR_TIMEOUT;
    }

    bool holdsTestData(Bytes packet, std::uint32_t size) const {
        const Bytes received = packet.subspan(gvsp::kStandardHeaderSize,
                                              size - gvsp::kIpAndUdpHeaderSize - gvsp::kStandardHeaderSize);
        const std::vector<std::uint8_t> expected = expectedTestData(received.size());
        if (test_.dumpTestData) {
            dumpTestData(size, received, expected);
        }
        return std::equal(received.begin(), received.end(), expected.begin());
    }

    ControlChannel& control_;
    CommonSocketInterface& socket_;
    const PacketSizeTest& test_;
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kMaxPacketSize);
};

// Lets the test packets through a firewall.
EvisionStatus greetSourcePort(ControlChannel& control, CommonSocketInterface& socket) {
    // A port that cannot be read counts as 0.
    std::uint32_t value = 0;
    (void)control.readReg(bootstrap::kStreamSourcePort, value);
    const auto port = static_cast<std::uint16_t>(value);
    if (port == 0) {
        return EV_OK;
    }
    socket.setRemotePort(port);
    return socket.send(std::array<std::uint8_t, 4>{});
}

EvisionStatus probeThroughOwnSocket(ControlChannel& control, const PacketSizeTest& test,
                                    std::uint32_t& size) {
    EvisionStatus status = EV_OK;
    const auto socket =
        createSocket(SocketType::Plain, {control.location().ip, 0}, settings.controlSocketSize, status);
    if (status != EV_OK) {
        return status;
    }
    // A socket that cannot bind here binds to any address when it is asked for its port.
    (void)socket->bind(0, control.location().hostIp);
    status = control.writeReg(bootstrap::kStreamPort, socket->getLocalPort());
    if (status != EV_OK) {
        return status;
    }
    if (test.hasSourcePort) {
        status = greetSourcePort(control, *socket);
    }
    if (status == EV_OK) {
        status = Prober(control, *socket, test).run(size);
    }
    const EvisionStatus closed = control.writeReg(bootstrap::kStreamPort, 0);
    return status == EV_OK ? closed : status;
}

} // namespace

EvisionStatus runPacketSizeTest(ControlChannel& control, const PacketSizeTest& test, std::uint32_t& size) {
    // What cannot be read cannot be restored, so it is not touched.
    std::uint32_t savedSize = 0;
    std::uint32_t savedDestination = 0;
    EvisionStatus status = control.readReg(bootstrap::kStreamPacketSize, savedSize);
    if (status == EV_OK) {
        status = control.readReg(bootstrap::kStreamDestination, savedDestination);
    }
    if (status == EV_OK) {
        status = control.writeReg(bootstrap::kStreamDestination, control.location().hostIp);
    }
    if (status != EV_OK) {
        return status;
    }
    status = probeThroughOwnSocket(control, test, size);
    // The result is the test's. The stream reads the size back when it starts, and each start writes the
    // destination.
    (void)control.writeReg(bootstrap::kStreamPacketSize,
                           (savedSize & bootstrap::kPacketSizeMask) | bootstrap::kDoNotFragment);
    (void)control.writeReg(bootstrap::kStreamDestination, savedDestination);
    return status;
}

} // namespace kelcam2
